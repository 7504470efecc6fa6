// The engine's frame against a fair hand-written loop, side by side in one run.
//
// N sprites of a 64x64 picture, each swaying 40 px out and back over 2 s and
// spinning once every 2 s:
//   engine   Engine::step (scheduler, actions) plus the draw list
//   plain    the same work by hand: each sprite's own clocks (a cycle's length
//            taken off at its end, as a repeat does), the same motion, one
//            sin/cos per sprite, the same quads (fw::DrawQuad) out
// Both are timed in the main thread's CPU time, in alternating rounds, so a busy
// machine slows both alike; the ratio is the median of the rounds' ratios.
// Rasterising is timed apart: each side's draw list through the software
// renderer, and with --gpu whole frames drawn and presented by the window
// renderer (SDL's default, OpenGL under xvfb-run).
//
//   build/release/fwbench [--gpu] [--rounds R] [--no-raster] [--only N]
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/platform/sdl_render.h"
#include "engine/texture.h"

namespace {

constexpr int kW = 768, kH = 1024;
// A name no asset has: every sprite shows the 64x64 placeholder picture.
constexpr const char* kPicture = "bench-no-such-picture.png";
constexpr float kSway = 40.0f;        // pixels, over 1 s out and 1 s back
constexpr float kSpinSeconds = 2.0f;  // one turn
constexpr double kDt = fw::Engine::kFrame;

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

fw::Vec2 spot(int i) {
    return {32.0f + static_cast<float>((i * 37) % (kW - 64)), 32.0f + static_cast<float>((i * 91) % (kH - 64))};
}

struct EngineWorld {
    explicit EngineWorld(int n) : engine(config()) {
        auto view = std::make_unique<fw::View>("bench", fw::Size(kW, kH));
        view->setDesignResolutionSize(kW, kH, fw::FitPolicy::ExactFit);
        engine.director().setOpenGLView(std::move(view));
        auto scene = fw::Scene::create();
        for (int i = 0; i < n; ++i) {
            auto s = fw::Sprite::create(kPicture);
            s->setPosition(spot(i));
            s->runAction(fw::repeatForever(
                fw::sequence(fw::moveBy(1.0f, {kSway, 0}), fw::moveBy(1.0f, {-kSway, 0}))));
            s->runAction(fw::repeatForever(fw::rotateBy(kSpinSeconds, 360)));
            scene->addChild(std::move(s));
        }
        engine.director().runWithScene(scene);
        engine.step(kDt);
    }
    static fw::EngineConfig config() {
        fw::EngineConfig cfg;
        cfg.assetDir = FW_DEFAULT_ASSETS;
        return cfg;
    }
    void frame() {
        engine.step(kDt);
        engine.director().buildDrawList(list);
    }
    fw::Engine engine;
    fw::DrawList list;
};

// The hand-written loop: what a programmer would write for these sprites alone.
struct PlainWorld {
    struct Sprite {
        fw::Vec2 base;
        double swayT = 0, spinT = 0;  // each sprite's own clocks
    };
    PlainWorld(int n, const fw::Texture& picture) : tex(picture), sprites(static_cast<std::size_t>(n)) {
        for (int i = 0; i < n; ++i) sprites[static_cast<std::size_t>(i)].base = spot(i);
        list.logical = {kW, kH};
    }
    void frame() {
        list.clear();
        list.logical = {kW, kH};
        const float w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
        for (Sprite& s : sprites) {
            // A cycle's end takes its length off, as the engine's repeat moves on a cycle.
            s.swayT += kDt;
            if (s.swayT >= 2.0) s.swayT -= 2.0;
            s.spinT += kDt;
            if (s.spinT >= kSpinSeconds) s.spinT -= kSpinSeconds;
            const float p = static_cast<float>(s.swayT < 1.0 ? s.swayT : 2.0 - s.swayT);
            const float x = s.base.x + kSway * p, y = s.base.y;
            const float deg = static_cast<float>(s.spinT / kSpinSeconds * 360.0);
            const float r = fw::degToRad(deg), cs = std::cos(r), sn = std::sin(r);
            // Turned clockwise about the picture's centre, which sits at (x, y).
            fw::DrawQuad q;
            q.texture = &tex;
            q.blend = fw::Blend::Alpha;
            const float cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h};
            const float u[4] = {0, 1, 1, 0}, v[4] = {1, 1, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const float lx = cx[k] - w / 2, ly = cy[k] - h / 2;
                q.v[k] = fw::Vertex{x + cs * lx + sn * ly, y - sn * lx + cs * ly, u[k], v[k], 255, 255, 255, 255};
            }
            list.quads.push_back(q);
        }
    }
    const fw::Texture& tex;
    std::vector<Sprite> sprites;
    fw::DrawList list;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds of one call, in alternating rounds of `frames` calls each.
struct Pair {
    double a = 0, b = 0, ratio = 0;
};
Pair sideBySide(const std::function<void()>& a, const std::function<void()>& b, int rounds, int frames) {
    std::vector<double> ta, tb, ratios;
    for (int r = 0; r < rounds; ++r) {
        double t = threadSeconds();
        for (int i = 0; i < frames; ++i) a();
        const double da = (threadSeconds() - t) / frames;
        t = threadSeconds();
        for (int i = 0; i < frames; ++i) b();
        const double db = (threadSeconds() - t) / frames;
        ta.push_back(da * 1e6);
        tb.push_back(db * 1e6);
        ratios.push_back(da / db);
    }
    return {median(ta), median(tb), median(ratios)};
}

}  // namespace

int main(int argc, char** argv) {
    bool gpu = false, raster = true;
    int rounds = 15, only = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gpu") == 0) gpu = true;
        else if (std::strcmp(argv[i], "--no-raster") == 0) raster = false;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(3, std::atoi(argv[++i]));
    }
    setenv("SDL_VIDEODRIVER", gpu ? "x11" : "dummy", 0);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_Window* window = nullptr;
    std::unique_ptr<fw::Renderer> gpuRenderer;
    if (gpu) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0 ||
            !(window = SDL_CreateWindow("fwbench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH, 0)) ||
            !(gpuRenderer = fw::makeWindowRenderer(window))) {
            std::fprintf(stderr, "fwbench: no window (%s); run it under xvfb-run\n", SDL_GetError());
            return 1;
        }
    }
    auto soft = fw::makeSoftwareRenderer(kW, kH);

    std::printf("Per frame, microseconds of main-thread CPU, median of %d alternating rounds.\n", rounds);
    std::printf("%6s | %10s %10s %6s | %12s %12s %6s", "N", "engine", "plain", "ratio", "soft engine", "soft plain",
                "ratio");
    if (gpu) std::printf(" | %11s %11s %6s", "gpu engine", "gpu plain", "ratio");
    std::printf("\n");
    // The game's largest scenes hold 200 to 300 nodes; 1,000 and 10,000 for scale.
    std::vector<int> sizes = {200, 300, 1000, 10000};
    if (only > 0) sizes = {only};
    for (int n : sizes) {
        EngineWorld e(n);
        PlainWorld p(n, *e.engine.textures().get(kPicture));
        e.frame();
        p.frame();
        if (e.list.quads.size() != p.list.quads.size()) {
            std::fprintf(stderr, "fwbench: %zu engine quads, %zu plain\n", e.list.quads.size(), p.list.quads.size());
            return 1;
        }
        const int frames = std::max(3, 30000 / n);
        const Pair work = sideBySide([&] { e.frame(); }, [&] { p.frame(); }, rounds, frames);
        // Rasterising the same lists (each side's own list, drawn as it stands).
        const int drawn = std::max(2, 400 / n);
        const Pair rasterised = soft && raster ? sideBySide([&] { soft->render(e.list); }, [&] { soft->render(p.list); },
                                              std::max(3, rounds / 3), drawn)
                                 : Pair{};
        std::printf("%6d | %10.1f %10.1f %6.2f | %12.0f %12.0f %6.2f", n, work.a, work.b, work.ratio, rasterised.a,
                    rasterised.b, rasterised.ratio);
        if (gpu) {
            const Pair g = sideBySide(
                [&] {
                    e.frame();
                    gpuRenderer->render(e.list);
                    gpuRenderer->present();
                },
                [&] {
                    p.frame();
                    gpuRenderer->render(p.list);
                    gpuRenderer->present();
                },
                std::max(3, rounds / 3), std::max(3, 3000 / n));
            std::printf(" | %11.0f %11.0f %6.2f", g.a, g.b, g.ratio);
        }
        std::printf("\n");
    }
    std::printf("engine/plain: Engine::step plus the draw list against the hand-written loop (same motion,\n"
                "trigonometry and quads). soft: those quads drawn by the software renderer at %dx%d.\n", kW, kH);
    if (gpu) std::printf("gpu: the frame, drawn and presented in an OpenGL window (SDL's default renderer).\n");
    gpuRenderer.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
