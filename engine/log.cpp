// Debug log, user-facing warnings, string formatting and the seeded random source.
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine.h"

namespace fw {

namespace {

// What goes to stderr before --verbose is known, and the record's lines written with
// no engine to keep them. Both bounded: a program that never says keeps only the last.
constexpr std::size_t kHeldLimit = 256;
enum class Echo { Undecided, Off, On };
std::mutex g_mutex;
Echo g_echo = Echo::Undecided;
std::deque<std::string> g_unechoed;
std::deque<std::string> g_held;

// A debug line for stderr: printed when verbose, held while that is not yet known.
void echo(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_echo == Echo::On) {
        std::fprintf(stderr, "%s\n", text.c_str());
    } else if (g_echo == Echo::Undecided) {
        g_unechoed.push_back(text);
        keepLast(g_unechoed, kHeldLimit);
    }
}

std::string vformat(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string s(static_cast<size_t>(n), '\0');
    std::vsnprintf(s.data(), s.size() + 1, fmt, ap);
    return s;
}

}  // namespace

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    return s;
}

void log(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    if (Engine::exists()) {
        Engine::get().logger().write(s);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_held.push_back(s);
        keepLast(g_held, kHeldLimit);
    }
    echo(s);
}

void warn(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "frostwick: %s\n", s.c_str());
}

void platformLog(const char* tag, const char* text) { echo(std::string("D/") + tag + ": " + text); }

void setVerbose(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_echo = on ? Echo::On : Echo::Off;
    if (on)
        for (const std::string& s : g_unechoed) std::fprintf(stderr, "%s\n", s.c_str());
    g_unechoed.clear();
}

std::vector<std::string> takeHeldLines() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<std::string> out(g_held.begin(), g_held.end());
    g_held.clear();
    return out;
}

void Log::write(const std::string& text) {
    double t = Engine::exists() ? Engine::get().time() : 0.0;
    lines_.push_back({t, text});
    keepLast(lines_, limit_);
    echo(text);
}

void Log::writeEarly(const std::vector<std::string>& texts) {
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) lines_.push_front({0.0, *it});
    keepLast(lines_, limit_);
}

bool Log::contains(const std::string& text) const {
    for (const LogLine& l : lines_)
        if (l.text == text) return true;
    return false;
}

// Lemire's multiply-shift: the high word of a 32-bit draw times the span is the value;
// the few low words that would favour some values are drawn again, so every value of
// the span is equally likely. A span of all 2^32 values takes the draw as it is.
int Random::range(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    const std::uint64_t span = std::uint64_t(std::int64_t(hi) - std::int64_t(lo)) + 1;  // 1 to 2^32
    std::uint32_t x = static_cast<std::uint32_t>(gen_());
    if (span > 0xffffffffu) return static_cast<int>(std::int64_t(lo) + std::int64_t(x));
    std::uint64_t m = std::uint64_t(x) * span;
    if (std::uint32_t(m) < span) {
        const std::uint64_t unfair = ((std::uint64_t(1) << 32) - span) % span;
        while (std::uint32_t(m) < unfair) m = std::uint64_t(static_cast<std::uint32_t>(gen_())) * span;
    }
    return static_cast<int>(std::int64_t(lo) + std::int64_t(m >> 32));
}

int randomInt(int lo, int hi) { return Engine::get().random().range(lo, hi); }

}  // namespace fw
