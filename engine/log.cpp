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

int Random::range(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    std::uniform_int_distribution<int> d(lo, hi);
    return d(gen_);
}

int randomInt(int lo, int hi) { return Engine::get().random().range(lo, hi); }

}  // namespace fw
