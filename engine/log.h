// The debug log, formatted strings and seeded random numbers.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fw {

struct LogLine {
    double t;
    std::string text;
};

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes one debug line (recorded, and echoed to stderr when echo is on).
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

class Log {
public:
    void write(const std::string& text);
    const std::vector<LogLine>& lines() const { return lines_; }
    void setEcho(bool on) { echo_ = on; }
    bool contains(const std::string& text) const;

private:
    std::vector<LogLine> lines_;
    bool echo_ = false;
};

class Random {
public:
    explicit Random(std::uint32_t seed = 1) : gen_(seed) {}
    void seed(std::uint32_t s) { gen_.seed(s); }
    // Uniform in [lo, hi], both ends included.
    int range(int lo, int hi);

private:
    std::mt19937 gen_;
};

// Uniform random integer in [lo, hi] from the engine's seeded source.
int randomInt(int lo, int hi);

}  // namespace fw
