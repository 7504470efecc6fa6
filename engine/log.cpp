// Debug log, string formatting and the seeded random source.
#include "log.h"

#include <cstdarg>
#include <cstdio>

#include "engine.h"

namespace fw {

static std::string vformat(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string s(static_cast<size_t>(n), '\0');
    std::vsnprintf(s.data(), s.size() + 1, fmt, ap);
    return s;
}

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
    } else {
        std::fprintf(stderr, "%s\n", s.c_str());
    }
}

void Log::write(const std::string& text) {
    double t = Engine::exists() ? Engine::get().time() : 0.0;
    lines_.push_back({t, text});
    keepLast(lines_, limit_);
    if (echo_) std::fprintf(stderr, "%s\n", text.c_str());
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
