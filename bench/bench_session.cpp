// A long decoration session: the idle frame cost of the decoration stage before
// and after a child has put items on the cake many times (each tap a burst, a
// sound and a log line), and the stage's build as the hand-over frame runs it
// (its pictures held already, as the stage before asks for them ahead).
//
//   build/release/fwsession [--taps N] [--window] [--builds N]
//
// Headless by default (one frame = Engine::step plus the draw list); --window
// also draws and presents each frame in a window (run it under xvfb-run).
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/replay.h"
#include "engine/platform/sdl_render.h"
#include "game/app/AppDelegate.h"
#include "game/app/globals.h"
#include "game/stages/Decoration_View.h"

namespace {

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::size_t countNodes(const fw::Node& n) {
    std::size_t c = 1;
    for (const auto& child : n.getChildren()) c += countNodes(*child);
    return c;
}

bool play(fw::ReplayDriver& driver, const std::string& script) {
    std::vector<fw::ReplayCommand> cmds;
    std::string error;
    if (!fw::parseReplayScript(script, cmds, error) || !driver.run(cmds, error)) {
        std::fprintf(stderr, "fwsession: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int taps = 1200;
    int builds = 300;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--taps") == 0 && i + 1 < argc) taps = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--builds") == 0 && i + 1 < argc) builds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--window") == 0) window = true;
    }
    setenv("SDL_VIDEODRIVER", window ? "x11" : "dummy", 0);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_Window* win = nullptr;
    std::unique_ptr<fw::Renderer> renderer;
    if (window) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0 ||
            !(win = SDL_CreateWindow("fwsession", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 768, 1024, 0)) ||
            !(renderer = fw::makeWindowRenderer(win))) {
            std::fprintf(stderr, "fwsession: no window (%s); run it under xvfb-run\n", SDL_GetError());
            return 1;
        }
    }

    fw::EngineConfig cfg;
    cfg.assetDir = FW_DEFAULT_ASSETS;
    std::vector<double> results;
    {
        fw::Engine engine(cfg);
        engine.director().setOpenGLView(std::make_unique<fw::View>(cfg.windowName, cfg.screen));
        frostwick::AppDelegate app;
        if (!app.applicationDidFinishLaunching()) return 1;
        fw::ReplayDriver driver(engine, app);
        // Splash, play, the second mode icon: the decoration stage on its own.
        if (!play(driver, "wait 3.5\ntap 126 614\nwait 2.5\ntap 234 340\nwait 3\n")) return 1;

        fw::DrawList list;
        auto frame = [&] {
            engine.step(fw::Engine::kFrame);
            engine.director().buildDrawList(list);
            if (renderer) {
                renderer->render(list);
                renderer->present();
            }
        };
        // Median microseconds per frame over rounds of idle frames.
        long faults = 0;  // minor page faults over the last idle measure
        auto minorFaults = [] {
            rusage u{};
            getrusage(RUSAGE_THREAD, &u);
            return u.ru_minflt;
        };
        auto idle = [&] {
            const long f0 = minorFaults();
            std::vector<double> rounds;
            for (int r = 0; r < 7; ++r) {
                std::vector<double> each;
                for (int i = 0; i < 120; ++i) {
                    const double t = threadSeconds();
                    frame();
                    each.push_back((threadSeconds() - t) * 1e6);
                }
                std::sort(each.begin(), each.end());
                rounds.push_back(each[each.size() / 2]);
            }
            std::sort(rounds.begin(), rounds.end());
            faults = minorFaults() - f0;
            return rounds[rounds.size() / 2];
        };
        auto state = [&](const char* when) {
            fw::Scene* s = engine.director().getRunningScene();
            std::printf("%-14s nodes %5zu  scheduler entries %5zu  sounds %5zu  log lines %5zu\n", when,
                        s ? countNodes(*s) : 0, engine.scheduler().size(), engine.audio().sounds().size(),
                        engine.logger().lines().size());
        };

        frame();
        // The build alone, each scene let go of outside the timing: the median of 7 rounds.
        {
            std::vector<double> rounds;
            for (int r = 0; r < 7; ++r) {
                double spent = 0;
                for (int k = 0; k < builds; ++k) {
                    // The build points the stage's overlays at its own: the running stage's come back.
                    frostwick::Hand_Indication* const shown[2] = {frostwick::hnd_DV[0], frostwick::hnd_DV[1]};
                    const double t = threadSeconds();
                    std::shared_ptr<fw::Scene> built = frostwick::Decoration_View::createScene();
                    spent += threadSeconds() - t;
                    built.reset();
                    frostwick::hnd_DV[0] = shown[0];
                    frostwick::hnd_DV[1] = shown[1];
                }
                rounds.push_back(spent / builds * 1e6);
            }
            std::sort(rounds.begin(), rounds.end());
            std::printf("the stage's build (createScene): %.1f us, the median of 7 rounds of %d\n", rounds[3], builds);
        }
        state("before taps:");
        const double before = idle();
        const long faultsBefore = faults;
        // Two items of the first category in turn: each tap puts one on the cake with a burst.
        std::string script;
        for (int i = 0; i < taps; ++i) script += i % 2 ? "tap 382 842\nwait 0.6\n" : "tap 267 842\nwait 0.6\n";
        script += "wait 3\n";
        if (!play(driver, script)) return 1;
        state("after taps:");
        const double after = idle();
        std::printf("idle frame (%s): %.1f us before, %.1f us after %d taps (%+.1f %%); "
                    "page faults per frame %.1f before, %.1f after\n",
                    renderer ? "step, draw list, drawing and presenting" : "step and draw list", before, after,
                    taps, (after / before - 1) * 100, faultsBefore / 840.0, faults / 840.0);
        engine.director().shutdown();
    }
    renderer.reset();
    if (win) SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
