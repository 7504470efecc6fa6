// Replay scripts: parsing and running them on the virtual clock.
#include "replay.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "app.h"
#include "engine.h"
#include "render.h"

namespace fw {

namespace {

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

bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

}  // namespace

bool parseReplayScript(const std::string& text, std::vector<ReplayCommand>& out, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        auto hash = raw.find('#');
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
        if (given < syn->minArgs || given > syn->maxArgs) {
            std::string want = syn->minArgs == syn->maxArgs ? std::to_string(syn->minArgs)
                                                             : std::to_string(syn->minArgs) + " or " +
                                                                   std::to_string(syn->maxArgs);
            return fail("'" + w[0] + "' takes " + want + " numbers, got " + std::to_string(given));
        }
        for (int i = 1; i <= given; ++i) {
            double v;
            if (!parseNumber(w[size_t(i)], v)) return fail("'" + w[size_t(i)] + "' is not a number");
            c.args.push_back(v);
        }
        if ((c.op == ReplayCommand::Wait || c.op == ReplayCommand::Drag) && c.args.back() < 0 &&
            (c.op == ReplayCommand::Wait || given == 5))
            return fail("a time cannot be negative");
        out.push_back(c);
    }
    return true;
}

ReplayDriver::ReplayDriver(Engine& engine, Application& app) : engine_(engine), app_(app) {}

ReplayDriver::~ReplayDriver() { delete renderer_; }

void ReplayDriver::wait(double seconds) { engine_.advance(seconds); }

bool ReplayDriver::shot(const std::string& file) {
    if (!renderer_) {
        Size s = engine_.config().screen;
        renderer_ = makeSoftwareRenderer(int(s.width), int(s.height)).release();
    }
    if (!renderer_) return false;
    DrawList list;
    engine_.director().buildDrawList(list);
    renderer_->render(list);
    return renderer_->savePng(file);
}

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
                engine_.step(frame);
                ev.touchUp(0, Vec2(float(a[0]), float(a[1])));
                break;
            case ReplayCommand::Drag: {
                Vec2 from{float(a[0]), float(a[1])}, to{float(a[2]), float(a[3])};
                double secs = a.size() > 4 ? a[4] : 0.5;
                long frames = std::max(1L, std::lround(secs / frame));
                ev.touchDown(0, from);
                for (long i = 1; i <= frames; ++i) {
                    engine_.step(frame);
                    ev.touchMove(0, from + (to - from) * (float(i) / float(frames)));
                }
                ev.touchUp(0, to);
                break;
            }
            case ReplayCommand::Back: ev.keyReleased(kKeyBack); break;
            case ReplayCommand::Background:
                if (!background_) app_.applicationDidEnterBackground();
                background_ = true;
                break;
            case ReplayCommand::Foreground:
                if (background_) app_.applicationWillEnterForeground();
                background_ = false;
                break;
            case ReplayCommand::Shot:
                if (!shot(c.file)) {
                    error = "line " + std::to_string(c.line) + ": cannot write " + c.file;
                    return false;
                }
                break;
            case ReplayCommand::Dump: {
                FILE* f = std::fopen(c.file.c_str(), "wb");
                if (!f) {
                    error = "line " + std::to_string(c.line) + ": cannot write " + c.file;
                    return false;
                }
                std::string json = dumpJson(engine_);
                bool ok = std::fwrite(json.data(), 1, json.size(), f) == json.size();
                ok = std::fclose(f) == 0 && ok;
                if (!ok) {
                    error = "line " + std::to_string(c.line) + ": cannot write " + c.file;
                    return false;
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace fw
