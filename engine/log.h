// The debug log and what reaches the terminal, formatted strings, and seeded
// random numbers that draw the same in every build. log() is the debug record;
// warn() is for problems the user must act on.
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

// Writes one line of the debug record: into the engine's log (the dump's "log"), and
// to stderr only when verbose. Lines written while no engine exists are held, and the
// next engine's log starts with them.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A problem the user must act on: printed once on stderr as "frostwick: ...",
// verbose or not. Not part of the debug record.
void warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The platform's own debug log, "D/tag: text": on stderr when verbose, never in the
// dump (on a phone it is the system's log, not the engine's).
void platformLog(const char* tag, const char* text);

// Debug lines go to stderr as well (--verbose). Until this is first called, lines
// meant for stderr are held, then printed (on) or dropped (off).
void setVerbose(bool on);

// The lines log() held while no engine existed, oldest first; the store is emptied.
std::vector<std::string> takeHeldLines();

// Keeps the last `limit` entries of a record (0: all of them).
template <class T>
void keepLast(std::deque<T>& record, std::size_t limit) {
    while (limit > 0 && record.size() > limit) record.pop_front();
}

class Log {
public:
    void write(const std::string& text);
    // Lines from before the engine's clock started, at time 0, ahead of any written since.
    void writeEarly(const std::vector<std::string>& texts);
    const std::deque<LogLine>& lines() const { return lines_; }
    // The most recent lines kept (0: every line).
    void setLimit(std::size_t n) { limit_ = n; }
    bool contains(const std::string& text) const;

private:
    std::deque<LogLine> lines_;
    std::size_t limit_ = 0;
};

// Uniform integers from a seeded Mersenne Twister. Both the engine (std::mt19937) and the
// way its 32-bit words become a range are fixed here, so a seed draws the same numbers
// with any standard library.
class Random {
public:
    explicit Random(std::uint32_t seed = 1) : gen_(seed) {}
    void seed(std::uint32_t s) { gen_.seed(s); }
    // Uniform in [lo, hi], both ends included (swapped when hi < lo); any ints.
    int range(int lo, int hi);

private:
    std::mt19937 gen_;
};

// Uniform random integer in [lo, hi] from the engine's seeded source.
int randomInt(int lo, int hi);

}  // namespace fw
