// The frame loop both window builds share, and the window it runs in: events in,
// fixed steps, a frame out. The desktop waits between frames; the browser is
// called once per animation frame; both go through the same calls here.
#include "engine/platform/loop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform/sdl_render.h"

namespace fw {
namespace {

// The drawing surface the app asked for (Application::setSurfaceAttrs).
void applySurfaceAttrs() {
    const SurfaceAttrs a = Application::surfaceAttrs();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
}

// Why there is no window, and the two ways to play without one.
void sayNoWindow(const std::string& why) {
    std::fprintf(stderr,
                 "frostwick: cannot open a window (%s). No display? Run it under xvfb-run, or play a "
                 "replay script without a window: --headless --script FILE.\n",
                 why.c_str());
}

}  // namespace

std::string newShotPath(const std::string& folder, std::time_t now, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        why = ec ? ec.message() : "not a folder";
        return {};
    }
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::filesystem::path base = std::filesystem::path(folder) / (std::string("frostwick-") + stamp);
    std::string path = base.string() + ".png";
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(path, ec)); ++n) {
        path = base.string() + "-" + std::to_string(n) + ".png";
    }
    return path;
}

SDL_Window* openWindow(Engine& engine, Uint32 flags) {
    // Mouse and fingers are handled apart; no synthetic events either way.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        sayNoWindow(std::string("SDL error: ") + SDL_GetError());
        return nullptr;
    }
    // Without a display SDL quietly falls back to its offscreen driver: a window nobody
    // sees. Only take that when someone asked for it by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && *asked)) {
        sayNoWindow(std::string("SDL found no display, only its '") + driver + "' driver");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    applySurfaceAttrs();

    const EngineConfig& cfg = engine.config();
    const int w = std::max(1, static_cast<int>(cfg.screen.width));
    const int h = std::max(1, static_cast<int>(cfg.screen.height));
    SDL_Window* window = SDL_CreateWindow(cfg.windowName.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          w, h, flags);
    if (!window) {
        sayNoWindow(std::string("SDL error: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    return window;
}

void closeWindow(SDL_Window* window) {
    SDL_DestroyWindow(window);
    // Only what we started: the audio backend still owns its subsystem until the engine goes.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

FrameLoop::FrameLoop(Engine& engine, Application& app, SDL_Window* window, Renderer& renderer,
                     bool focusIsBackground)
    : engine_(engine), app_(app), window_(window), renderer_(&renderer), events_(focusIsBackground) {}

void FrameLoop::start() {
    syncFrameSize();
    last_ = SDL_GetPerformanceCounter();
    dirty_ = true;
}

Vec2 FrameLoop::toLogical(Vec2 pixel) const {
    const View* view = engine_.director().getOpenGLView();
    if (view) return view->frameToLogical(pixel);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {pixel.x, static_cast<float>(h) - pixel.y};
}

void FrameLoop::syncFrameSize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (View* view = engine_.director().getOpenGLView()) {
        view->setFrameSize(Size(static_cast<float>(w), static_cast<float>(h)));
    }
}

void FrameLoop::resized() {
    syncFrameSize();
    dirty_ = true;
}

void FrameLoop::pageVisible(bool visible) { apply(events_.visibility(visible)); }

void FrameLoop::picturesLost() {
    if (renderer_) renderer_->dropTextures();
    engine_.textures().forgetUploads();
    regaining_ = true;
    dirty_ = true;
}

void FrameLoop::useWindow(SDL_Window* window, Renderer* renderer) {
    window_ = window;
    renderer_ = renderer;
    syncFrameSize();
    dirty_ = true;
}

bool FrameLoop::apply(const WindowInput& in) {
    EventDispatcher& ev = engine_.events();
    switch (in.kind) {
    case WindowInput::Quit:
        return false;
    case WindowInput::TouchDown:
        ev.touchDown(in.touch, toLogical(in.pixel));
        break;
    case WindowInput::TouchMove:
        ev.touchMove(in.touch, toLogical(in.pixel));
        break;
    case WindowInput::TouchUp:
        ev.touchUp(in.touch, toLogical(in.pixel));
        break;
    case WindowInput::Back:
        ev.keyReleased(kKeyBack);
        break;
    case WindowInput::Background:
        app_.applicationDidEnterBackground();
        break;
    case WindowInput::Foreground:
        app_.applicationWillEnterForeground();
        break;
    case WindowInput::Shot:
        wantShot_ = true;
        break;
    case WindowInput::Resized:
        resized();
        break;
    case WindowInput::Exposed:
        dirty_ = true;
        break;
    case WindowInput::PicturesLost:
        fw::log("Render: the GPU lost its pictures; they go up again");
        picturesLost();
        break;
    case WindowInput::None:
        break;
    }
    return true;
}

bool FrameLoop::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (!apply(events_.translate(e, w, h))) return false;
    }
    return true;
}

int FrameLoop::advance() {
    const Uint64 now = SDL_GetPerformanceCounter();
    owed_ += static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
    last_ = now;
    if (wholeFrame_ || regaining_) owed_ = 0;
    int steps = 0;
    while (owed_ >= Engine::kFrame && steps < kMaxSteps && !engine_.director().hasEnded()) {
        engine_.step(Engine::kFrame);
        memory_.frame(engine_);
        owed_ -= Engine::kFrame;
        ++steps;
    }
    // Too far behind: drop the backlog instead of racing to catch up.
    if (owed_ >= Engine::kFrame) owed_ = 0;
    return steps;
}

bool FrameLoop::draw() {
    dirty_ = false;
    if (!renderer_) return false;
    if (wholeFrame_ || regaining_) held_ = 0;
    if (!drawWindowFrame(engine_, *renderer_, list_, held_, wholeFrame_ ? kLoadingBudget : FrameBudget{})) {
        // The clock stands still meanwhile: no step takes the decodes in.
        if (regaining_) engine_.textures().pump();
        return false;
    }
    regaining_ = false;
    if (wantShot_) {
        wantShot_ = false;
        writeShot();
    }
    renderer_->present();
    return true;
}

void FrameLoop::writeShot() {
    std::string why;
    const std::string path = newShotPath(kShotFolder, std::time(nullptr), why);
    if (path.empty()) {
        std::fprintf(stderr, "frostwick: cannot save a screenshot in %s/ (%s)\n", kShotFolder, why.c_str());
        return;
    }
    // A failure is logged by the renderer.
    if (renderer_->savePng(path)) std::fprintf(stderr, "frostwick: wrote %s\n", path.c_str());
}

}  // namespace fw
