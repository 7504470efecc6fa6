// The debug log, formatted strings and seeded random numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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

// Keeps the last `limit` entries of a record (0: all of them).
template <class T>
void keepLast(std::deque<T>& record, std::size_t limit) {
    while (limit > 0 && record.size() > limit) record.pop_front();
}

class Log {
public:
    void write(const std::string& text);
    const std::deque<LogLine>& lines() const { return lines_; }
    // The most recent lines kept (0: every line).
    void setLimit(std::size_t n) { limit_ = n; }
    void setEcho(bool on) { echo_ = on; }
    bool contains(const std::string& text) const;

private:
    std::deque<LogLine> lines_;
    std::size_t limit_ = 0;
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
