// A whole play in the window build, frame by frame: the replay script drives the
// game in a real window (OpenGL under a virtual display), every frame is drawn
// and presented, and the main thread's CPU time per frame, the resident memory
// per scene, the pictures decoded ahead of need and the cold start to the first
// presented frame are printed.
//
//   xvfb-run -a -s "-screen 0 1024x1280x24" build/release/fwplay [SCRIPT] [--plays N] [--fast] [--keep-freed] [--thread-heaps]
//
// The first play runs the whole script; later plays start again at its
// "## Level_Screen" block (the mode selection the script ends on). Frames come
// at 60 a second, as in the game, unless --fast runs them back to back.
// --keep-freed leaves out the window build's handing back of freed memory,
// --thread-heaps its sharing of two heaps among all threads.
#include <SDL.h>
#include <time.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/engine.h"
#include "engine/frame_times.h"
#include "engine/node.h"
#include "engine/platform/memory.h"
#include "engine/platform/sdl_audio.h"
#include "engine/platform/sdl_render.h"
#include "engine/render.h"
#include "engine/replay.h"
#include "game/app/AppDelegate.h"

#ifndef FW_SOURCE_DIR
#define FW_SOURCE_DIR "."
#endif

namespace {

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Resident memory now, and at its highest so far, in MB.
double residentMb(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
    }
    return 0;
}

// Bytes handed out by malloc and not freed, in MB (0 where it cannot tell).
double heapInUseMb() {
#ifdef __GLIBC__
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / 1048576.0;
#else
    return 0;
#endif
}

std::string sceneName(fw::Engine& e) {
    const std::string name = e.director().runningSceneName();
    return name.empty() ? "-" : name;
}

// What a slow frame keeps besides its time.
struct Frame {
    double drawMs;  // of the frame's time: uploading, drawing and presenting
    int play;
    std::uint64_t index;
    char scene[32];
};

struct SceneMemory {
    int play;
    std::string scene;
    double endMb, maxMb;
    double heapMb = 0;  // in use by the allocator's callers, at the scene's end
    double picturesMb;  // pixel size of the pictures held, at the scene's highest
    std::size_t uploaded;  // pictures the renderer holds, at the scene's end
};

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const double t0 = wallSeconds();
    std::string script = std::string(FW_SOURCE_DIR) + "/docs/replays/full_game.txt";
    int plays = 2;
    bool fast = false, keepFreed = false, threadHeaps = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plays") == 0 && i + 1 < argc) plays = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--fast") == 0) fast = true;
        else if (std::strcmp(argv[i], "--keep-freed") == 0) keepFreed = true;
        else if (std::strcmp(argv[i], "--thread-heaps") == 0) threadHeaps = true;
        else script = argv[i];
    }
    std::string text;
    if (!readFile(script, text)) {
        std::fprintf(stderr, "fwplay: cannot read %s\n", script.c_str());
        return 2;
    }
    std::vector<fw::ReplayCommand> first, again;
    std::string error;
    const auto cut = text.find("## Level_Screen");
    if (!fw::parseReplayScript(text, first, error) ||
        !fw::parseReplayScript(cut == std::string::npos ? text : text.substr(cut), again, error)) {
        std::fprintf(stderr, "fwplay: %s: %s\n", script.c_str(), error.c_str());
        return 2;
    }

    if (!threadHeaps) fw::shareHeaps();  // as the window build does, before any thread
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // vsync would hide the work
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "fwplay: no display (%s); run it under xvfb-run\n", SDL_GetError());
        return 1;
    }
    fw::EngineConfig cfg;
    cfg.assetDir = FW_DEFAULT_ASSETS;
    fw::useWindowSettings(cfg);  // as the window build runs
    SDL_Window* window = SDL_CreateWindow("fwplay", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          int(cfg.screen.width), int(cfg.screen.height), 0);
    std::unique_ptr<fw::Renderer> renderer = window ? fw::makeWindowRenderer(window) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "fwplay: no window renderer (%s)\n", SDL_GetError());
        return 1;
    }
    const double windowMb = residentMb("VmRSS:");
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(SDL_GetRenderer(window), &info);

    double coldStart = 0;
    int heldTotal = 0;  // frames not drawn while a picture they need decodes
    std::map<std::string, int> heldBy;
    // Frame times in 10 µs buckets to 100 ms and the ten slowest, taken before the
    // game starts, so that the benchmark's own records never show as the game's memory.
    fw::FrameTimes<Frame> frames(0.01, 10000, 10);
    std::uint64_t frameCount = 0;
    double firstMs = 0;  // the launch's frame: the cold start, reported apart
    std::vector<SceneMemory> memory;
    memory.reserve(static_cast<std::size_t>(plays) * 16 + 16);  // taken before the game, as the log
    int play = 1;
    int returns = 0;
    fw::TextureCache::Counts asked;
    fw::AudioBackend::AheadStats sounds;
    std::size_t gpuMost = 0, budget = 0;  // bytes of the renderer's copies at most; the cache's budget
    {
        fw::MemoryReturn memoryReturn;
        fw::Engine engine(cfg, fw::makeMixerAudio());
        engine.director().setOpenGLView(std::make_unique<fw::View>(cfg.windowName, cfg.screen));
        frostwick::AppDelegate app;
        app.initGLContextAttrs();
        double start = threadSeconds();
        if (!app.applicationDidFinishLaunching()) return 1;
        fw::DrawList list;
        int held = 0;
        double next = wallSeconds();
        std::string scene;
        // Each step: what the window loop does after stepping, then the frame's time.
        engine.setStepHook([&] {
            if (!keepFreed) memoryReturn.frame(engine);
            const double drawStart = threadSeconds();
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            const bool drawn = fw::drawWindowFrame(engine, *renderer, list, held);
            if (drawn) renderer->present();
            else ++heldTotal, ++heldBy[sceneName(engine)];
            const double now = threadSeconds();
            if (coldStart == 0 && drawn) coldStart = wallSeconds() - t0;
            const std::string name = sceneName(engine);
            const double rss = residentMb("VmRSS:");
            if (name != scene) {
                memory.push_back({play, name, rss, rss, 0, 0, 0});
                scene = name;
            }
            memory.back().endMb = rss;
            memory.back().heapMb = heapInUseMb();
            memory.back().uploaded = renderer->textureCount();
            gpuMost = std::max(gpuMost, renderer->textureBytes());
            memory.back().maxMb = std::max(memory.back().maxMb, rss);
            memory.back().picturesMb = std::max(memory.back().picturesMb, engine.textures().pictureBytes() / 1048576.0);
            if (frameCount++ == 0) {
                firstMs = (now - start) * 1000;
            } else {
                frames.add((now - start) * 1000, [&] {
                    Frame f{(now - drawStart) * 1000, play, engine.frame(), {}};
                    std::snprintf(f.scene, sizeof f.scene, "%s", name.c_str());
                    return f;
                });
            }
            if (!fast) {
                // The next frame's time, as the window loop waits for it.
                next = std::max(next + fw::Engine::kFrame, wallSeconds() - fw::Engine::kFrame);
                const double wait = next - wallSeconds();
                if (wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000));
            }
            start = threadSeconds();
        });
        fw::ReplayDriver driver(engine, app);
        for (; play <= plays; ++play) {
            if (!driver.run(play == 1 ? first : again, error)) {
                std::fprintf(stderr, "fwplay: %s\n", error.c_str());
                return 1;
            }
        }
        play = plays;
        asked = engine.textures().counts();
        sounds = engine.audio().backend().aheadStats();
        budget = engine.textures().options().budgetBytes;
        engine.setStepHook(nullptr);
        returns = memoryReturn.returns();
        engine.director().shutdown();
    }
    renderer.reset();
    SDL_DestroyWindow(window);
    SDL_Quit();

    std::printf("renderer: %s; %llu frames in %d plays of %s\n", info.name ? info.name : "?",
                static_cast<unsigned long long>(frameCount), plays, script.c_str());
    std::printf("cold start to the first presented frame: %.1f ms (its main-thread CPU %.1f ms)\n", coldStart * 1000,
                firstMs);
    std::printf("main-thread CPU per frame: p50 %.2f ms, p99 %.2f ms, max %.2f ms; %llu frames over 16.7 ms\n",
                frames.percentileMs(0.50), frames.percentileMs(0.99), frames.maxMs(),
                static_cast<unsigned long long>(frames.over()));
    std::printf("frames held back for a picture still decoding: %d", heldTotal);
    for (const auto& [scene, n] : heldBy) std::printf(" %s %d", scene.c_str(), n);
    std::printf("\n");
    std::printf("pictures a scene asked for: %zu decoded ahead, %zu still decoding ahead, %zu not asked for ahead\n",
                asked.ahead, asked.aheadPending, asked.onDemand);
    std::printf("effects: %d decoded ahead, %d finished when played, %d decoded when played; %.1f MB of samples held; "
                "longest piece %.2f ms, %.0f sample frames a second\n",
                sounds.ready, sounds.finishedOnPlay, sounds.decodedOnPlay, sounds.heldBytes / 1048576.0,
                sounds.longestPiece * 1000, sounds.framesPerSecond);
    std::printf("pictures on the GPU at most: %.1f MB (the pictures' budget %.1f MB)\n", gpuMost / 1048576.0,
                budget / 1048576.0);
    std::printf("slowest frames:\n");
    for (const auto& slow : frames.slowest())
        std::printf("  %7.2f ms (drawing %5.2f)  play %d frame %6llu  %s\n", slow.ms, slow.what.drawMs, slow.what.play,
                    static_cast<unsigned long long>(slow.what.index), slow.what.scene);
    std::printf("resident memory per scene (MB, at its end / its highest; pictures held at the highest,\n"
                "pictures on the GPU at its end, memory in use on the heap at its end):\n");
    for (const SceneMemory& m : memory)
        std::printf("  play %d  %-16s %6.1f / %6.1f   pictures %5.1f MB, %3zu on the GPU, heap %5.1f\n",
                    m.play, m.scene.c_str(), m.endMb, m.maxMb, m.picturesMb, m.uploaded, m.heapMb);
    std::printf("freed memory handed back to the system %d times%s\n", returns, keepFreed ? " (--keep-freed)" : "");
    if (threadHeaps) std::printf("a heap for each thread (--thread-heaps)\n");
    std::printf("peak resident memory: %.1f MB (%.1f MB of it before the game: libraries, window, renderer)\n",
                residentMb("VmHWM:"), windowMb);
    return 0;
}
