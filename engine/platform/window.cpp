// The desktop frame loop: an SDL window, mouse and fingers as touches, Escape as
// the back key, focus and minimising as background/foreground, 60 fps fixed steps.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/engine.h"
#include "engine/platform/memory.h"
#include "engine/platform/sdl_render.h"
#include "engine/platform/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include "engine/frame_times.h"
#include "engine/dump.h"
#endif

namespace fw {

namespace {

constexpr int kMaxStepsPerLoop = 5;

#ifdef __EMSCRIPTEN__
// The main thread's time in each browser frame, in quarter milliseconds to 100 ms,
// with the five slowest frames, for the page to read.
struct SlowFrame {
    std::uint64_t frame;
    std::string scene;
};
FrameTimes<SlowFrame> gFrameTimes(0.25, 400, 5);
#endif
constexpr const char* kShotFile = "frostwick-shot.png";

class WindowLoop {
public:
    WindowLoop(Engine& engine, Application& app, SDL_Window* window)
        : engine_(engine), app_(app), window_(window) {}

    // Window pixels (origin top-left) to logical points (origin bottom-left).
    Vec2 toLogical(float px, float py) const {
        const View* view = engine_.director().getOpenGLView();
        if (view) return view->frameToLogical({px, py});
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return {px, static_cast<float>(h) - py};
    }

    void syncFrameSize() {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (View* view = engine_.director().getOpenGLView()) {
            view->setFrameSize(Size(static_cast<float>(w), static_cast<float>(h)));
        }
    }

    // Fingers get small stable ids from 1 up, whatever SDL numbers them.
    int fingerId(SDL_FingerID f, bool create) {
        auto it = fingers_.find(f);
        if (it != fingers_.end()) return it->second;
        if (!create) return -1;
        int id = 1;
        for (bool used = true; used; ) {
            used = false;
            for (const auto& entry : fingers_) {
                if (entry.second == id) { used = true; ++id; break; }
            }
        }
        fingers_[f] = id;
        return id;
    }

    void background() {
        if (inBackground_) return;
        inBackground_ = true;
        app_.applicationDidEnterBackground();
    }
    void foreground() {
        if (!inBackground_) return;
        inBackground_ = false;
        app_.applicationWillEnterForeground();
    }

    // Returns false when the window was closed.
    bool handle(const SDL_Event& e) {
        EventDispatcher& ev = engine_.events();
        switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            ev.touchDown(0, toLogical(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_ || !(e.motion.state & SDL_BUTTON_LMASK)) break;
            ev.touchMove(0, toLogical(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            ev.touchUp(0, toLogical(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            const Vec2 p = toLogical(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
            const int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) break;
            if (e.type == SDL_FINGERDOWN) {
                ev.touchDown(id, p);
            } else if (e.type == SDL_FINGERMOTION) {
                ev.touchMove(id, p);
            } else {
                ev.touchUp(id, p);
                fingers_.erase(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_KEYUP:
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK ||
                e.key.keysym.sym == SDLK_AC_BACK) {
                ev.keyReleased(kKeyBack);
            } else if (e.key.keysym.scancode == SDL_SCANCODE_F12) {
                wantShot_ = true;
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                syncFrameSize();
                dirty_ = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                dirty_ = true;
                break;
#ifndef __EMSCRIPTEN__
            // In the browser the page's visibility says it instead (see browserStart).
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED:
                background();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED:
                foreground();
                break;
#endif
            default:
                break;
            }
            break;
        case SDL_APP_DIDENTERBACKGROUND:
            background();
            break;
        case SDL_APP_WILLENTERFOREGROUND:
            foreground();
            break;
        default:
            break;
        }
        return true;
    }

    int run(Renderer& renderer) {
        syncFrameSize();
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        double owed = 0;
        DrawList list;
        dirty_ = true;

        while (!engine_.director().hasEnded()) {
            SDL_Event e;
            bool open = true;
            while (open && SDL_PollEvent(&e)) open = handle(e);
            if (!open) break;

            const Uint64 now = SDL_GetPerformanceCounter();
            owed += static_cast<double>(now - last) / freq;
            last = now;
            int steps = 0;
            while (owed >= Engine::kFrame && steps < kMaxStepsPerLoop && !engine_.director().hasEnded()) {
                engine_.step(Engine::kFrame);
                memory_.frame(engine_);
                owed -= Engine::kFrame;
                ++steps;
            }
            // Too far behind (a stall, a debugger): drop the backlog instead of racing to catch up.
            if (owed >= Engine::kFrame) owed = 0;

            if (steps == 0 && !dirty_ && !wantShot_) {
                const double wait = Engine::kFrame - owed;
                SDL_Delay(wait > 0.002 ? static_cast<Uint32>((wait - 0.001) * 1000) : 0);
                continue;
            }
            dirty_ = false;
            if (!drawWindowFrame(engine_, renderer, list, held_)) continue;
            if (wantShot_) {
                wantShot_ = false;
                if (renderer.savePng(kShotFile)) std::fprintf(stderr, "frostwick: wrote %s\n", kShotFile);
            }
            renderer.present();
        }
        return 0;
    }

#ifdef __EMSCRIPTEN__
    // The browser's version of run(): the page calls browserFrame() from
    // requestAnimationFrame, so it never waits and draws every time. It returns
    // false once the game has ended or the page is closing.
    void browserStart() {
        fitCanvas();
        syncFrameSize();
        webLast_ = SDL_GetPerformanceCounter();
        // A hidden tab is the app in the background, as on a phone. Told at once, not
        // through SDL's queue, which a hidden tab does not drain until it is shown again.
        emscripten_set_visibilitychange_callback(
            this, 0, [](int, const EmscriptenVisibilityChangeEvent* e, void* self) -> EM_BOOL {
                auto* loop = static_cast<WindowLoop*>(self);
                if (e->hidden) {
                    loop->background();
                } else {
                    loop->foreground();
                }
                return 0;
            });
        // The page lays the canvas out again on a resize (a turned phone, a zoom):
        // the backing store follows at the next frame, not every frame.
        emscripten_set_resize_callback(
            EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 0, [](int, const EmscriptenUiEvent*, void* self) -> EM_BOOL {
                static_cast<WindowLoop*>(self)->canvasStale_ = true;
                return 0;
            });
    }

    // The page sizes the canvas with CSS (the game's shape, letterboxed); its backing
    // store follows at the device pixel ratio, up to kMaxPixelRatio and kMaxBacking.
    // The window, and with it the view's frame, is the backing store's size.
    void fitCanvas() {
        canvasStale_ = false;
        double cssW = 0, cssH = 0;
        if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS) return;
        if (!(cssW >= 1 && cssH >= 1)) {  // hidden or not laid out yet: ask again
            canvasStale_ = true;
            return;
        }
        double ratio = std::min(std::max(emscripten_get_device_pixel_ratio(), 1.0), kMaxPixelRatio);
        ratio = std::min(ratio, kMaxBacking / std::max(cssW, cssH));
        const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
        const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
        int curW = 0, curH = 0;
        SDL_GetWindowSize(window_, &curW, &curH);
        if (w == curW && h == curH) return;
        SDL_SetWindowSize(window_, w, h);  // sets the canvas size; SIZE_CHANGED follows
        syncFrameSize();
        dirty_ = true;
    }

    bool browserFrame(Renderer& renderer) {
        const double began = emscripten_get_now();
        const bool more = browserStep(renderer);
        gFrameTimes.add(emscripten_get_now() - began,
                        [&] { return SlowFrame{gFrameTimes.count(), sceneName()}; });
        return more;
    }

    // The running scene's name, as the dump gives it (worked out once a scene).
    const char* sceneName() {
        const Scene* s = engine_.director().getRunningScene();
        if (s != namedScene_) {
            namedScene_ = s;
            sceneName_ = s ? engine_.director().runningSceneName() : "-";
        }
        return sceneName_.c_str();
    }

    bool browserStep(Renderer& renderer) {
        if (canvasStale_) fitCanvas();
        engine_.textures().beginFrame();
        SDL_Event e;
        bool open = true;
        while (open && SDL_PollEvent(&e)) open = handle(e);
        if (!open || engine_.director().hasEnded()) return false;

        const Uint64 now = SDL_GetPerformanceCounter();
        webOwed_ += static_cast<double>(now - webLast_) / static_cast<double>(SDL_GetPerformanceFrequency());
        webLast_ = now;
        if (!shown_) {
            // Until the first frame can be drawn whole, the page's loader stays, the game's
            // clock stands still and the frames go to the pictures it shows (decoded in
            // what the uploads and waits leave of the frame).
            webOwed_ = 0;
            held_ = 0;
        }
        for (int steps = 0; webOwed_ >= Engine::kFrame && steps < kMaxStepsPerLoop; ++steps) {
            if (engine_.director().hasEnded()) return false;
            engine_.step(Engine::kFrame);
            webOwed_ -= Engine::kFrame;
        }
        // A hidden tab gets no frames: drop the backlog, as run() does after a stall.
        if (webOwed_ >= Engine::kFrame) webOwed_ = 0;

        if (!drawWindowFrame(engine_, renderer, webList_, held_)) {
            if (!shown_) engine_.textures().pump();
            return true;
        }
        if (wantShot_) {
            wantShot_ = false;
            if (renderer.savePng(kShotFile)) std::fprintf(stderr, "frostwick: wrote %s\n", kShotFile);
        }
        renderer.present();
        if (!shown_) {
            shown_ = true;
            emscripten_run_script("if (Module.onFirstFrame) Module.onFirstFrame();");
        }
        return !engine_.director().hasEnded();
    }

    static constexpr double kMaxPixelRatio = 3.0;
    static constexpr double kMaxBacking = 2560.0;
#endif

private:
    Engine& engine_;
    Application& app_;
    SDL_Window* window_;
    std::map<SDL_FingerID, int> fingers_;
    bool mouseDown_ = false;
    bool inBackground_ = false;
    bool dirty_ = true;
    bool wantShot_ = false;
    int held_ = 0;  // frames in a row not drawn for a picture still decoding
    MemoryReturn memory_;
#ifdef __EMSCRIPTEN__
    Uint64 webLast_ = 0;
    double webOwed_ = 0;
    DrawList webList_;
    bool shown_ = false;
    const Scene* namedScene_ = nullptr;
    std::string sceneName_ = "-";
    bool canvasStale_ = true;
#endif
};

#ifdef __EMSCRIPTEN__
Engine* gPageEngine = nullptr;  // the engine the page may ask for a dump
#endif

void applySurfaceAttrs() {
    const SurfaceAttrs a = Application::surfaceAttrs();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
}

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's view of the game: the same JSON the headless dump writes. The text
// stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* frostwick_dump() {
    static std::string text;
    text = gPageEngine ? dumpJson(*gPageEngine) : std::string("null");
    return text.c_str();
}

// The main thread's time per frame so far, as JSON; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* frostwick_frames() {
    static std::string text;
    const FrameTimes<SlowFrame>& t = gFrameTimes;
    char head[160];
    std::snprintf(head, sizeof head,
                  "{\"frames\":%llu,\"over_16ms\":%llu,\"p50_ms\":%.2f,\"p99_ms\":%.2f,\"max_ms\":%.2f,\"slowest\":[",
                  static_cast<unsigned long long>(t.count()), static_cast<unsigned long long>(t.over()),
                  t.percentileMs(0.5), t.percentileMs(0.99), t.maxMs());
    text = head;
    for (std::size_t i = 0; i < t.slowest().size(); ++i) {
        const auto& slow = t.slowest()[i];
        char one[96];
        std::snprintf(one, sizeof one, "%s{\"ms\":%.2f,\"frame\":%llu,\"scene\":\"", i ? "," : "", slow.ms,
                      static_cast<unsigned long long>(slow.what.frame));
        text += one;
        text += slow.what.scene;  // class names: nothing to escape
        text += "\"}";
    }
    text += "]}";
    return text.c_str();
}
#endif

int runWindow(Engine& engine, Application& app) {
    // Mouse and fingers are handled apart; no synthetic events either way.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr,
                     "frostwick: cannot open a window (SDL error: %s). No display? Try --headless, "
                     "or run under xvfb-run.\n",
                     SDL_GetError());
        return 1;
    }
    // Without a display SDL quietly falls back to its offscreen driver: a window nobody
    // sees. Only take that when someone asked for it by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && *asked)) {
        std::fprintf(stderr,
                     "frostwick: cannot open a window (SDL found no display, only its '%s' driver). "
                     "No display? Try --headless, or run under xvfb-run.\n",
                     driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    applySurfaceAttrs();

    const EngineConfig& cfg = engine.config();
    const int w = std::max(1, static_cast<int>(cfg.screen.width));
    const int h = std::max(1, static_cast<int>(cfg.screen.height));
#ifdef __EMSCRIPTEN__
    // In the browser the loop sizes the canvas itself (fitCanvas): SDL's own resizing
    // would follow the device pixel ratio without a cap.
    const Uint32 flags = 0;
#else
    const Uint32 flags = SDL_WINDOW_RESIZABLE;
#endif
    SDL_Window* window = SDL_CreateWindow(cfg.windowName.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          w, h, flags);
    if (!window) {
        std::fprintf(stderr,
                     "frostwick: cannot open a window (SDL error: %s). No display? Try --headless, "
                     "or run under xvfb-run.\n",
                     SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }

    int code = 1;
#ifdef __EMSCRIPTEN__
    // The browser owns the loop: hand it one frame at a time. The loop and renderer
    // live as long as the page; with simulate_infinite_loop set the call below does
    // not return, so the engine and app on the caller's stack stay alive too.
    if (std::unique_ptr<Renderer> renderer = makeWindowRenderer(window)) {
        struct Browser {
            WindowLoop loop;
            std::unique_ptr<Renderer> renderer;
        };
        auto* b = new Browser{WindowLoop(engine, app, window), std::move(renderer)};
        gPageEngine = &engine;
        b->loop.browserStart();
        emscripten_set_main_loop_arg(
            [](void* arg) {
                auto* self = static_cast<Browser*>(arg);
                if (!self->loop.browserFrame(*self->renderer)) emscripten_cancel_main_loop();
            },
            b, 0, 1);
    }
    // Only reached without a renderer.
    std::fprintf(stderr, "frostwick: cannot draw into the canvas (SDL error: %s).\n", SDL_GetError());
#else
    if (std::unique_ptr<Renderer> renderer = makeWindowRenderer(window)) {
        WindowLoop loop(engine, app, window);
        code = loop.run(*renderer);
    } else {
        std::fprintf(stderr, "frostwick: cannot draw into the window (SDL error: %s).\n", SDL_GetError());
    }
#endif
    SDL_DestroyWindow(window);
    // Only what we started: the audio backend still owns its subsystem until the engine goes.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return code;
}

}  // namespace fw
