// Cost of one frame with N sprites, each running two actions (a sway and a spin):
//   engine_update   Engine::step plus building the draw list
//   engine_render   the same, then drawing through the software renderer at 768x1024
//   plain_update    the same motion written by hand into N quads of SDL vertices
//   plain           plain_update, then all quads in one SDL_RenderGeometry call
//   plain_per_quad  plain_update, then one SDL_RenderGeometry call per quad
// The engine batches quads of one texture into one call, so `plain` (batched) is
// the fair baseline for engine_render; plain_per_quad shows what batching saves.
// The table at the end prints engine / plain ratios for each N.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/texture.h"

#ifndef FW_DEFAULT_ASSETS
#define FW_DEFAULT_ASSETS "assets"
#endif

namespace {

constexpr int kW = 768, kH = 1024;
// A name no asset has: every sprite shows the 64x64 placeholder picture.
constexpr const char* kPicture = "bench-no-such-picture.png";
constexpr float kSway = 40.0f;      // pixels, over 1 s out and 1 s back
constexpr float kSpinSeconds = 2.0f;  // one turn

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
        engine.step(fw::Engine::kFrame);
    }
    static fw::EngineConfig config() {
        fw::EngineConfig cfg;
        cfg.assetDir = FW_DEFAULT_ASSETS;
        return cfg;
    }
    void frame() {
        engine.step(fw::Engine::kFrame);
        engine.director().buildDrawList(list);
    }
    fw::Engine engine;
    fw::DrawList list;
};

void BM_EngineUpdate(benchmark::State& state) {
    EngineWorld w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.frame();
        benchmark::DoNotOptimize(w.list.quads.data());
        benchmark::ClobberMemory();
    }
    if (w.list.quads.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("wrong quad count");
}

void BM_EngineRender(benchmark::State& state) {
    EngineWorld w(static_cast<int>(state.range(0)));
    auto renderer = fw::makeSoftwareRenderer(kW, kH);
    if (!renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    for (auto _ : state) {
        w.frame();
        renderer->render(w.list);
    }
}

// The hand-written version: the same motion, the same 64x64 picture, SDL directly.
struct PlainWorld {
    explicit PlainWorld(int n) : base(static_cast<std::size_t>(n)), verts(static_cast<std::size_t>(n) * 4),
                                 indices(static_cast<std::size_t>(n) * 6) {
        for (int i = 0; i < n; ++i) {
            base[static_cast<std::size_t>(i)] = spot(i);
            for (int k = 0; k < 6; ++k) {
                static const int pattern[6] = {0, 1, 2, 0, 2, 3};
                indices[static_cast<std::size_t>(i) * 6 + k] = i * 4 + pattern[k];
            }
        }
    }
    void update() {
        t += fw::Engine::kFrame;
        const double phase = std::fmod(t, 2.0);
        const float dx = static_cast<float>(phase < 1.0 ? phase * kSway : (2.0 - phase) * kSway);
        const float deg = static_cast<float>(std::fmod(t, kSpinSeconds) / kSpinSeconds * 360.0);
        const float cs = std::cos(fw::degToRad(deg)), sn = std::sin(fw::degToRad(deg));
        const float half = 32.0f;
        const fw::Vec2 corner[4] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
        const float u[4] = {0, 1, 1, 0}, v[4] = {1, 1, 0, 0};
        for (std::size_t i = 0; i < base.size(); ++i) {
            const float cx = base[i].x + dx, cy = base[i].y;
            for (int k = 0; k < 4; ++k) {
                // Clockwise turn in y-up space, then flip to pixel rows.
                const float x = cx + corner[k].x * cs + corner[k].y * sn;
                const float y = cy - corner[k].x * sn + corner[k].y * cs;
                SDL_Vertex& sv = verts[i * 4 + static_cast<std::size_t>(k)];
                sv.position = SDL_FPoint{x, static_cast<float>(kH) - y};
                sv.color = SDL_Color{255, 255, 255, 255};
                sv.tex_coord = SDL_FPoint{u[k], v[k]};
            }
        }
    }
    double t = 0;
    std::vector<fw::Vec2> base;
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
};

struct PlainTarget {
    PlainTarget() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
        // The same pixels the engine's sprites show (an engine keeps the placeholder's log line).
        fw::Engine engine(EngineWorld::config());
        std::shared_ptr<fw::Texture> pic = engine.textures().get(kPicture);
        if (sdl) {
            tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, pic->width, pic->height);
        }
        if (tex) {
            SDL_UpdateTexture(tex, nullptr, pic->rgba.data(), pic->width * 4);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        }
    }
    ~PlainTarget() {
        if (tex) SDL_DestroyTexture(tex);
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
    PlainTarget(const PlainTarget&) = delete;
    PlainTarget& operator=(const PlainTarget&) = delete;
    void clear() {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    SDL_Texture* tex = nullptr;
};

void BM_PlainUpdate(benchmark::State& state) {
    PlainWorld w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.update();
        benchmark::DoNotOptimize(w.verts.data());
        benchmark::ClobberMemory();
    }
}

void BM_Plain(benchmark::State& state) {
    PlainWorld w(static_cast<int>(state.range(0)));
    PlainTarget target;
    if (!target.tex) {
        state.SkipWithError("no software renderer");
        return;
    }
    for (auto _ : state) {
        w.update();
        target.clear();
        SDL_RenderGeometry(target.sdl, target.tex, w.verts.data(), static_cast<int>(w.verts.size()),
                           w.indices.data(), static_cast<int>(w.indices.size()));
        SDL_RenderFlush(target.sdl);
    }
}

void BM_PlainPerQuad(benchmark::State& state) {
    PlainWorld w(static_cast<int>(state.range(0)));
    PlainTarget target;
    if (!target.tex) {
        state.SkipWithError("no software renderer");
        return;
    }
    static const int quad[6] = {0, 1, 2, 0, 2, 3};
    for (auto _ : state) {
        w.update();
        target.clear();
        for (std::size_t i = 0; i < w.base.size(); ++i) {
            SDL_RenderGeometry(target.sdl, target.tex, &w.verts[i * 4], 4, quad, 6);
        }
        SDL_RenderFlush(target.sdl);
    }
}

// Prints as usual and keeps each run's time (microseconds) by name.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            // Keyed "name/N", without suffixes such as min_time.
            times[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

std::string cell(const std::map<std::string, double>& t, const std::string& key, int width) {
    auto it = t.find(key);
    char buf[32];
    if (it == t.end()) {
        std::snprintf(buf, sizeof buf, "%*s", width, "-");
    } else {
        std::snprintf(buf, sizeof buf, "%*.1f", width, it->second);
    }
    return buf;
}

std::string ratio(const std::map<std::string, double>& t, const std::string& a, const std::string& b, int width) {
    auto ia = t.find(a), ib = t.find(b);
    char buf[32];
    if (ia == t.end() || ib == t.end() || ib->second <= 0) {
        std::snprintf(buf, sizeof buf, "%*s", width, "-");
    } else {
        std::snprintf(buf, sizeof buf, "%*.2f", width, ia->second / ib->second);
    }
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> sizes = {100, 1000, 10000};
    // Drawing 10,000 sprites in software takes about a second a frame: give those runs
    // a few iterations so one hiccup does not decide the ratio.
    auto reg = [&](const char* name, void (*fn)(benchmark::State&), double minTime) {
        auto* b = benchmark::RegisterBenchmark(name, fn);
        for (int n : sizes) b->Arg(n);
        b->Unit(benchmark::kMicrosecond);
        if (minTime > 0) b->MinTime(minTime);
    };
    reg("engine_update", BM_EngineUpdate, 0);
    reg("engine_render", BM_EngineRender, 2.0);
    reg("plain_update", BM_PlainUpdate, 0);
    reg("plain", BM_Plain, 2.0);
    reg("plain_per_quad", BM_PlainPerQuad, 2.0);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& t = reporter.times;
    std::printf("\nPer frame, microseconds. ratio = engine_render / plain (both batched, software renderer, 768x1024);\n"
                "update_ratio = engine_update / plain_update (no drawing).\n");
    std::printf("%6s %17s %17s %10s %7s %16s %13s %18s\n", "N", "engine_update_us", "engine_render_us", "plain_us",
                "ratio", "plain_update_us", "update_ratio", "plain_per_quad_us");
    for (int n : sizes) {
        const std::string s = "/" + std::to_string(n);
        std::printf("%6d %s %s %s %s %s %s %s\n", n, cell(t, "engine_update" + s, 17).c_str(),
                    cell(t, "engine_render" + s, 17).c_str(), cell(t, "plain" + s, 10).c_str(),
                    ratio(t, "engine_render" + s, "plain" + s, 7).c_str(), cell(t, "plain_update" + s, 16).c_str(),
                    ratio(t, "engine_update" + s, "plain_update" + s, 13).c_str(),
                    cell(t, "plain_per_quad" + s, 18).c_str());
    }
    return 0;
}
