// Replay scripts: parsing and running them on the virtual clock.
#include "replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "app.h"
#include "dump.h"
#include "engine.h"
#include "render.h"

namespace fw {

namespace {

// The parser looks a script word up in a table of these rows. For a row with `file` set it wants
// exactly one file name and does not read `minArgs` and `maxArgs`; other rows take numbers only,
// as many as the two bounds allow.
struct Syntax {
    const char* word;
    ReplayCommand::Op op;
    int minArgs, maxArgs;
    bool file;
};

const Syntax kSyntax[] = {
    {"wait", ReplayCommand::Wait, 1, 1, false},      {"down", ReplayCommand::Down, 2, 2, false},
    {"move", ReplayCommand::Move, 2, 2, false},      {"up", ReplayCommand::Up, 2, 2, false},
    {"tap", ReplayCommand::Tap, 2, 2, false},        {"drag", ReplayCommand::Drag, 4, 5, false},
    {"back", ReplayCommand::Back, 0, 0, false},      {"background", ReplayCommand::Background, 0, 0, false},
    {"foreground", ReplayCommand::Foreground, 0, 0, false},
    {"shot", ReplayCommand::Shot, 0, 0, true},       {"dump", ReplayCommand::Dump, 0, 0, true},
};

// A plain decimal: an optional sign, digits with at most one point among them, and an
// optional exponent. What strtod() takes besides (hexadecimal, "inf", "nan") is refused.
bool decimal(const std::string& s) {
    // Traced on "-1.5e3": `i` starts at 1 past the sign, the loop counts two digits and stops at
    // the 'e', and the exponent's digit takes `i` to the end, so it passes.
    std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0, digits = 0;
    for (bool point = false; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') ++digits;
        else if (s[i] == '.' && !point) point = true;
        else break;
    }
    // Refuses a lone sign or point, while "5." and ".5" pass.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t first = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        // "1e" and "1e+" end here: an exponent needs a digit of its own.
        if (i == first) return false;
    }
    // Anything left over, such as the second point of "1.2.3", refuses the word.
    return i == s.size();
}

// The shape is checked before strtod() converts. A well-formed number too large for a double, such
// as "1e999", comes back infinite and is refused by isfinite().
bool parseNumber(const std::string& s, double& out) {
    if (s.empty() || !decimal(s)) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string lineError(int line, const std::string& path, const std::string& why) {
    return "line " + std::to_string(line) + ": cannot write " + path + " (" + why + ")";
}

// Writes the bytes and closes the file, every step checked.
bool writeWhole(const std::string& path, const std::string& bytes, std::string& why) {
    // Cleared so that a failure that sets no errno is reported as "write failed" and not with the
    // reason of some earlier call.
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    // Flushing here brings out errors of bytes still in the stdio buffer while `ok` can take them
    // in.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    // Saved before fclose(), which may overwrite errno.
    int err = errno;
    // The file is closed whether or not the write went well, but a failed close is reported only
    // after a good write, so the first failure keeps its reason.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) why = err ? std::strerror(err) : "write failed";
    return ok;
}

// Reads up to `limit` + 1 bytes of a file; false with `why` on a read error.
bool readAtMost(const std::string& path, std::size_t limit, std::string& out, std::string& why) {
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    char buf[65536];
    out.clear();
    // The limit is tested before each read of a whole buffer, so `out` can pass it by up to 64
    // KiB. Callers tell a file that is too large by its size being above the limit.
    std::size_t n;
    while (out.size() <= limit && (n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // fread() gives 0 both at the end of the file and on an error; ferror() tells them apart.
    bool ok = !std::ferror(f);
    if (!ok) why = errno ? std::strerror(errno) : "read failed";
    std::fclose(f);
    return ok;
}

// A whole PNG: the signature first, the IEND chunk last.
bool wholePng(const std::string& b) {
    static const char kHead[] = "\x89PNG\r\n\x1a\n";
    static const char kTail[] = "IEND\xae\x42\x60\x82";
    // 8 + 12 is the signature plus an empty IEND chunk (length, type and checksum). The tail
    // compared is that chunk's type and checksum, so a file cut short fails; what lies between is
    // not looked at.
    return b.size() >= 8 + 12 && b.compare(0, 8, kHead, 8) == 0 && b.compare(b.size() - 8, 8, kTail, 8) == 0;
}

}  // namespace

// Commands are appended as their lines pass, so on false `out` still holds those before the bad
// line. run() indexes the arguments without checking, and relies on the counts enforced here.
bool parseReplayScript(const std::string& text, std::vector<ReplayCommand>& out, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++line;
        if (raw.find('\0') != std::string::npos) {
            error = "line " + std::to_string(line) + ": a NUL byte in the line";
            return false;
        }
        auto hash = raw.find('#');
        // The cut is made at the first '#' wherever it stands, and words are split at white space,
        // so a file name can hold neither.
        if (hash != std::string::npos) raw.resize(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;

        const Syntax* syn = nullptr;
        for (const Syntax& s : kSyntax)
            if (w[0] == s.word) syn = &s;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(line) + ": " + why;
            return false;
        };
        if (!syn) return fail("unknown command '" + w[0] + "'");

        ReplayCommand c{syn->op, {}, {}, line};
        int given = int(w.size()) - 1;
        if (syn->file) {
            if (given != 1) return fail("'" + w[0] + "' takes one file name");
            c.file = w[1];
            out.push_back(c);
            continue;
        }
        // "drag 1 2 3" gives 3, below the minimum of 4, and is answered with "takes 4 or 5
        // numbers, got 3".
        if (given < syn->minArgs || given > syn->maxArgs) {
            std::string want = syn->minArgs == syn->maxArgs ? std::to_string(syn->minArgs)
                                                             : std::to_string(syn->minArgs) + " or " +
                                                                   std::to_string(syn->maxArgs);
            return fail("'" + w[0] + "' takes " + want + " numbers, got " + std::to_string(given));
        }
        for (int i = 1; i <= given; ++i) {
            const std::string& word = w[size_t(i)];
            double v;
            if (!parseNumber(word, v)) return fail("'" + word + "' is not a number");
            // The time of a wait, and the fifth number of a drag; all others are coordinates.
            bool time = c.op == ReplayCommand::Wait || i == 5;
            // Only a drag can reach i == 5, since no other command accepts a fifth number.
            if (time && v < 0) return fail("a time cannot be negative");
            if (time && v > kReplayMaxSeconds)
                return fail("a time cannot exceed " + number(kReplayMaxSeconds) + " s, got " + word);
            if (!time && std::fabs(v) > kReplayMaxCoord)
                return fail("'" + word + "' is out of range: a coordinate lies within -" +
                            number(kReplayMaxCoord) + ".." + number(kReplayMaxCoord));
            c.args.push_back(v);
        }
        out.push_back(c);
    }
    return true;
}

ReplayDriver::ReplayDriver(Engine& engine, Application& app) : engine_(engine), app_(app) {}

// The driver owns the renderer through a plain pointer; it is null if no shot was taken, and
// deleting null does nothing.
ReplayDriver::~ReplayDriver() { delete renderer_; }

void ReplayDriver::wait(double seconds) { engine_.advance(seconds); }

bool readReplayFile(const std::string& path, std::string& text, std::string& error) {
    struct stat st {};
    // Looked at before opening, because fopen() can succeed on a folder and the failure would then
    // come only from the read, with a less clear message.
    if (::stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "a folder, not a script";
        return false;
    }
    if (!readAtMost(path, kReplayMaxScriptBytes, text, error)) return false;
    // Works because readAtMost() goes past the limit when the file does; a script of exactly the
    // limit is accepted.
    if (text.size() > kReplayMaxScriptBytes) {
        error = "larger than " + std::to_string(kReplayMaxScriptBytes >> 20) + " MiB";
        return false;
    }
    return true;
}

// The picture goes to a scratch file first, is checked whole, then copied to `file`
// with every write checked: the PNG writer does not report a failed close.
bool ReplayDriver::shot(const std::string& file, std::string& why) {
    // Made at the first shot and kept for later ones, at the screen size configured then.
    // release() hands ownership to the pointer the destructor deletes.
    if (!renderer_) {
        Size s = engine_.config().screen;
        renderer_ = makeSoftwareRenderer(int(s.width), int(s.height)).release();
    }
    if (!renderer_) {
        why = "no renderer";
        return false;
    }
    DrawList list;
    engine_.director().buildDrawList(list);
    renderer_->render(list);

    std::error_code ec;
    std::string scratch = (std::filesystem::temp_directory_path(ec) / "frostwick-shot-XXXXXX").string();
    // mkstemp() creates the file and writes its unique name over the X's in `scratch`. Only the
    // name is needed, as savePng() takes a path.
    int fd = ::mkstemp(scratch.data());
    if (fd < 0) {
        why = std::string("no scratch file: ") + std::strerror(errno);
        return false;
    }
    ::close(fd);
    std::string png;
    bool ok = renderer_->savePng(scratch) && readAtMost(scratch, std::size_t(1) << 30, png, why) && wholePng(png);
    // Removed before the result is looked at, so neither outcome leaves the scratch file behind.
    std::remove(scratch.c_str());
    if (!ok) {
        if (why.empty()) why = "the picture could not be encoded";
        return false;
    }
    // The target is opened only now, so a picture that failed to encode leaves an existing file as
    // it was.
    return writeWhole(file, png, why);
}

// Commands run in order and stop at the first file that cannot be written; the effects of those
// before it stay.
bool ReplayDriver::run(const std::vector<ReplayCommand>& commands, std::string& error) {
    EventDispatcher& ev = engine_.events();
    const double frame = Engine::kFrame;
    for (const ReplayCommand& c : commands) {
        const auto& a = c.args;
        switch (c.op) {
            case ReplayCommand::Wait: wait(a[0]); break;
            case ReplayCommand::Down: ev.touchDown(0, Vec2(float(a[0]), float(a[1]))); break;
            case ReplayCommand::Move: ev.touchMove(0, Vec2(float(a[0]), float(a[1]))); break;
            case ReplayCommand::Up: ev.touchUp(0, Vec2(float(a[0]), float(a[1]))); break;
            case ReplayCommand::Tap:
                ev.touchDown(0, Vec2(float(a[0]), float(a[1])));
                // One frame passes between press and release, so the engine steps once with the
                // touch held.
                engine_.step(frame);
                ev.touchUp(0, Vec2(float(a[0]), float(a[1])));
                break;
            case ReplayCommand::Drag: {
                Vec2 from{float(a[0]), float(a[1])}, to{float(a[2]), float(a[3])};
                double secs = a.size() > 4 ? a[4] : 0.5;
                // With a frame of 1/60 s, 0.5 s makes 30 frames. At least one is kept, so a drag
                // of 0 seconds still steps and moves once.
                long frames = std::max(1L, std::lround(secs / frame));
                ev.touchDown(0, from);
                for (long i = 1; i <= frames; ++i) {
                    engine_.step(frame);
                    // The fraction reaches 1 on the last frame, so the touch is at `to` before it
                    // is released: over 4 frames from x = 0 to 100 it moves to 25, 50, 75 and 100.
                    ev.touchMove(0, from + (to - from) * (float(i) / float(frames)));
                }
                ev.touchUp(0, to);
                break;
            }
            case ReplayCommand::Back: ev.keyReleased(kKeyBack); break;
            case ReplayCommand::Background:
                // The flag keeps the calls paired: a second "background" in a row, or a
                // "foreground" without one before it, does not reach the application.
                if (!background_) app_.applicationDidEnterBackground();
                background_ = true;
                break;
            case ReplayCommand::Foreground:
                if (background_) app_.applicationWillEnterForeground();
                background_ = false;
                break;
            case ReplayCommand::Shot:
            case ReplayCommand::Dump: {
                std::string why;
                bool ok = c.op == ReplayCommand::Shot ? shot(c.file, why) : writeWhole(c.file, dumpJson(engine_), why);
                if (!ok) {
                    error = lineError(c.line, c.file, why);
                    return false;
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace fw
