// The browser's window loop: the page's canvas sized to its layout, the shared frame
// loop called once per animation frame, the page's visibility (and its "wait", for a
// turned phone) as background and foreground, the page's back as the back key, a lost
// WebGL context waited out and the picture made again, and what the page may read:
// the dump and the frame times.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/heap.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/dump.h"
#include "engine/engine.h"
#include "engine/frame_times.h"
#include "engine/log.h"
#include "engine/platform/loop.h"
#include "engine/platform/sdl_render.h"
#include "engine/platform/window.h"

// The page's handler Module[name], when it has one.
EM_JS(void, callPage, (const char* name), {
    var f = Module[UTF8ToString(name)];
    if (f) f();
});

namespace fw {
namespace {

// The main thread's time in each browser frame from the first drawn on, in quarter
// milliseconds to 100 ms, with the five slowest frames, for the page to read.
struct SlowFrame {
    std::uint64_t frame;
    std::string scene;
};
FrameTimes<SlowFrame> gFrameTimes(0.25, 400, 5);
// The frames while only the page's loader was on screen, before the first one drawn.
struct LoadingFrames {
    unsigned long long frames = 0;
    double ms = 0, maxMs = 0;
};
LoadingFrames gLoading;

// The same per scene name, in the order the scenes first ran: frames, those past
// 1/60 s and the longest.
struct SceneFrames {
    std::string scene;
    std::uint64_t frames = 0, over = 0;
    double maxMs = 0;
};
std::vector<SceneFrames> gSceneFrames;

Engine* gPageEngine = nullptr;  // the engine the page may ask for a dump
class BrowserLoop;
BrowserLoop* gPageLoop = nullptr;  // the loop the page may tell to wait or go back

// The canvas's backing store follows the device pixel ratio up to this, and no
// side larger than kMaxBacking.
constexpr double kMaxPixelRatio = 3.0;
constexpr double kMaxBacking = 2560.0;
// While only the page's loader is on screen, a frame decodes for this long.
constexpr double kLoadingDecodeSeconds = 0.04;
// Later frames decode until this much of the frame is gone with what the rest of a
// frame takes on this device (measured), within kMinDecodeSeconds to kMaxDecodeSeconds.
constexpr double kFrameSeconds = 0.0125;
constexpr double kMinDecodeSeconds = 0.001;
constexpr double kMaxDecodeSeconds = 0.006;

class BrowserLoop {
public:
    BrowserLoop(Engine& engine, Application& app, SDL_Window* window, std::unique_ptr<Renderer> renderer)
        : engine_(engine), window_(window), renderer_(std::move(renderer)),
          loop_(engine, app, window, *renderer_, false) {}

    // The browser took the WebGL context (the page prevented its default, so it may
    // give it back): the game goes to the background, the frame loop stops, and the
    // renderer goes with everything it held (calls on a lost context do nothing).
    void contextLost() {
        if (picture_ == Picture::Lost) return;
        fw::log("Render: the WebGL context is lost; the game waits for it");
        picture_ = Picture::Lost;
        tellVisibility();
        emscripten_pause_main_loop();
        loop_.useWindow(window_, nullptr);
        renderer_.reset();
    }

    // The context is back: a window and renderer made again, every picture going up
    // again, the frame loop on. The game stays in the background until a frame is
    // drawn whole. False when no renderer can be made (the page says so).
    bool contextRestored() {
        if (picture_ != Picture::Lost) return true;
        const double began = emscripten_get_now();
        // Losing the renderer took its GL context, and the browser's handlers on the
        // canvas with it (SDL's touches and mouse): a new window brings them back.
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const std::string title = SDL_GetWindowTitle(window_);
        SDL_DestroyWindow(window_);
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
        if (window_) renderer_ = makeWindowRenderer(window_);
        if (!window_ || !renderer_) {
            fw::log("Render: the picture cannot be made again (%s)", SDL_GetError());
            return false;
        }
        // The window's handlers of the page's visibility and size went with the old one.
        listen();
        canvasStale_ = true;
        loop_.useWindow(window_, renderer_.get());
        loop_.picturesLost();
        picture_ = Picture::Regaining;
        fw::log("Render: the WebGL context is back: window and renderer made again in %.1f ms",
                emscripten_get_now() - began);
        emscripten_resume_main_loop();
        return true;
    }

    void start() {
        // Until the first frame can be drawn whole, the page's loader stays, the game's
        // clock stands still and the frames go to the pictures it shows (decoded in
        // what the uploads and waits leave of the frame).
        loop_.holdForWholeFrame(true);
        engine_.setDecodeAfterSteps(true);
        fitCanvas();
        loop_.start();
        // A hidden tab is the app in the background, as on a phone. Told at once, not
        // through SDL's queue, which a hidden tab does not drain until it is shown again;
        // a page opened hidden (a tab opened behind) starts in the background.
        EmscriptenVisibilityChangeEvent now{};
        if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS && now.hidden) {
            hidden_ = true;
            tellVisibility();
        }
        listen();
    }

    // The page's visibility and size, heard from now on.
    void listen() {
        emscripten_set_visibilitychange_callback(
            this, 0, [](int, const EmscriptenVisibilityChangeEvent* e, void* self) -> EM_BOOL {
                auto* loop = static_cast<BrowserLoop*>(self);
                loop->hidden_ = e->hidden;
                loop->tellVisibility();
                return 0;
            });
        // The page lays the canvas out again on a resize (a turned phone, a zoom):
        // the backing store follows at the next frame, not every frame.
        emscripten_set_resize_callback(
            EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 0, [](int, const EmscriptenUiEvent*, void* self) -> EM_BOOL {
                static_cast<BrowserLoop*>(self)->canvasStale_ = true;
                return 0;
            });
    }

    // One animation frame, timed for the page; false once the game has ended or
    // the page is closing. The page hears of an ended game (it shows a way back in).
    bool frame() {
        const double began = emscripten_get_now();
        const bool more = step();
        const double ms = emscripten_get_now() - began;
        if (shown_) pace(ms / 1000);
        // Frames behind the loader (none drawn yet, this one included) are counted apart:
        // they have the frame to themselves.
        if (!shown_) {
            ++gLoading.frames;
            gLoading.ms += ms;
            gLoading.maxMs = std::max(gLoading.maxMs, ms);
        } else {
            gFrameTimes.add(ms, [&] { return SlowFrame{gFrameTimes.count(), sceneName()}; });
            SceneFrames& scene = sceneFrames();
            ++scene.frames;
            scene.over += ms > 1000.0 / 60;
            scene.maxMs = std::max(scene.maxMs, ms);
        }
        if (!more && engine_.director().hasEnded()) {
            callPage("onGameEnded");
        }
        return more;
    }

    // What a frame's work besides decoding takes, followed over the frames (a frame far
    // past its time, a scene's build, counts as two frames' worth), and the next frame's
    // decoding from it: a slower device decodes less a frame.
    void pace(double seconds) {
        const double rest = std::min(seconds - engine_.textures().frameDecoded(), 2 * Engine::kFrame);
        rest_ = rest_ < 0 ? rest : rest_ + 0.2 * (rest - rest_);
        decodeSeconds_ = std::clamp(kFrameSeconds - rest_, kMinDecodeSeconds, kMaxDecodeSeconds);
    }

    // The page asks the game to wait (a phone held sideways) or to go on: the
    // background, as a hidden page is.
    void wait(bool on) {
        waiting_ = on;
        tellVisibility();
    }

    // The page's own back (the system's back gesture): the back key.
    void back() { engine_.events().keyReleased(kKeyBack); }

private:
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
        loop_.resized();
    }

    // Hidden, waiting or without its picture is the background; else the foreground.
    void tellVisibility() { loop_.pageVisible(!hidden_ && !waiting_ && picture_ == Picture::Shown); }

    // The page never waits between frames: each one steps what is owed and draws.
    bool step() {
        if (canvasStale_) fitCanvas();
        // The first frame behind the loader only warms the drawing and the actions up.
        if (!warmed_) {
            warmed_ = true;
            renderer_->warmUp();
            fw::warmUpActions();
            return true;
        }
        engine_.textures().beginFrame(shown_ ? decodeSeconds_ : kLoadingDecodeSeconds);
        if (!loop_.pollEvents() || engine_.director().hasEnded()) return false;
        // Decoding once the frame's steps are done: a scene built in one of them (the
        // menu's, a stage's at a tap) leaves it only the frame's time it did not take.
        if (loop_.advance() > 0 && engine_.director().isAnimating()) engine_.decodeFrame();
        // In the background nothing changes on screen: no frame is drawn (the browser
        // would copy the canvas for nothing behind the page's picture or a hidden tab).
        if ((hidden_ || waiting_) && shown_) return true;
        if (!loop_.draw()) {
            if (!shown_) {
                engine_.textures().pump();
                engine_.decodeSoundsAhead();
            }
            return true;
        }
        if (!shown_) {
            shown_ = true;
            loop_.holdForWholeFrame(false);
            callPage("onFirstFrame");
        }
        if (picture_ == Picture::Regaining && !loop_.regaining()) {
            fw::log("Render: the picture is back");
            picture_ = Picture::Shown;
            tellVisibility();
            callPage("onPictureBack");
        }
        return !engine_.director().hasEnded();
    }

    // The running scene's name, as the dump gives it (worked out once a scene).
    const char* sceneName() {
        const Scene* s = engine_.director().getRunningScene();
        if (s != namedScene_) {
            namedScene_ = s;
            sceneName_ = s ? engine_.director().runningSceneName() : "-";
            sceneAt_ = kNoScene;
        }
        return sceneName_.c_str();
    }

    // The running scene's entry in gSceneFrames, made the first time its name runs.
    SceneFrames& sceneFrames() {
        sceneName();
        if (sceneAt_ == kNoScene) {
            auto it = std::find_if(gSceneFrames.begin(), gSceneFrames.end(),
                                   [&](const SceneFrames& f) { return f.scene == sceneName_; });
            sceneAt_ = static_cast<std::size_t>(it - gSceneFrames.begin());
            if (it == gSceneFrames.end()) gSceneFrames.push_back(SceneFrames{sceneName_});
        }
        return gSceneFrames[sceneAt_];
    }

    Engine& engine_;
    SDL_Window* window_;
    std::unique_ptr<Renderer> renderer_;
    FrameLoop loop_;
    bool shown_ = false;
    bool warmed_ = false;  // the renderer's and the actions' warm-up done
    double rest_ = -1;                           // seconds, followed over the frames (-1: none yet)
    double decodeSeconds_ = kMaxDecodeSeconds;  // the next frame's decoding
    bool canvasStale_ = true;
    bool hidden_ = false;   // the page is hidden
    bool waiting_ = false;  // the page asked the game to wait
    // The WebGL context: there, lost, or back with the pictures still going up again.
    enum class Picture { Shown, Lost, Regaining };
    Picture picture_ = Picture::Shown;
    const Scene* namedScene_ = nullptr;
    std::string sceneName_ = "-";
    static constexpr std::size_t kNoScene = ~std::size_t(0);
    std::size_t sceneAt_ = kNoScene;  // sceneName_'s entry in gSceneFrames
};

}  // namespace

// The page's view of the game: the same JSON the headless dump writes. The text
// stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* frostwick_dump() {
    static std::string text;
    text = gPageEngine ? dumpJson(*gPageEngine) : std::string("null");
    return text.c_str();
}

// The page asks the game to wait (non-zero) or to go on.
extern "C" EMSCRIPTEN_KEEPALIVE void frostwick_wait(int on) {
    if (gPageLoop) gPageLoop->wait(on != 0);
}

// The page's back: the back key, as Escape would give it.
extern "C" EMSCRIPTEN_KEEPALIVE void frostwick_back() {
    if (gPageLoop) gPageLoop->back();
}

// The page's canvas lost its WebGL context (0) or has it back (1). Non-zero unless the
// picture cannot be made again.
extern "C" EMSCRIPTEN_KEEPALIVE int frostwick_context(int back) {
    if (!gPageLoop) return 1;
    if (!back) {
        gPageLoop->contextLost();
        return 1;
    }
    return gPageLoop->contextRestored() ? 1 : 0;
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
    char loading[128];
    std::snprintf(loading, sizeof loading, "],\"loading_frames\":%llu,\"loading_ms\":%.1f,\"loading_max_ms\":%.2f",
                  gLoading.frames, gLoading.ms, gLoading.maxMs);
    text += loading;
    text += ",\"scenes\":[";
    for (std::size_t i = 0; i < gSceneFrames.size(); ++i) {
        const SceneFrames& f = gSceneFrames[i];
        text += i ? ",{\"scene\":\"" : "{\"scene\":\"";
        text += f.scene;
        char one[96];
        std::snprintf(one, sizeof one, "\",\"frames\":%llu,\"over_16ms\":%llu,\"max_ms\":%.2f}",
                      static_cast<unsigned long long>(f.frames), static_cast<unsigned long long>(f.over), f.maxMs);
        text += one;
    }
    std::snprintf(head, sizeof head, "],\"heap_bytes\":%zu", emscripten_get_heap_size());
    text += head;
    // Effects decoded ahead, those still decoding (or not begun) when first played, the samples held.
    const AudioBackend::AheadStats a = gPageEngine ? gPageEngine->audio().backend().aheadStats() : AudioBackend::AheadStats{};
    std::snprintf(head, sizeof head,
                  ",\"sounds\":{\"ahead\":%d,\"finished_on_play\":%d,\"decoded_on_play\":%d,\"held_bytes\":%zu,"
                  "\"longest_piece_ms\":%.2f,\"frames_per_s\":%.0f}}",
                  a.ready, a.finishedOnPlay, a.decodedOnPlay, a.heldBytes, a.longestPiece * 1000, a.framesPerSecond);
    text += head;
    return text.c_str();
}

int runWindow(Engine& engine, Application& app) {
    // The loop sizes the canvas itself (fitCanvas): SDL's own resizing would follow
    // the device pixel ratio without a cap.
    SDL_Window* window = openWindow(engine, 0);
    if (!window) return 1;
    // The browser owns the loop: hand it one frame at a time. The loop and renderer
    // live as long as the page; with simulate_infinite_loop set the call below does
    // not return, so the engine and app on the caller's stack stay alive too.
    if (std::unique_ptr<Renderer> renderer = makeWindowRenderer(window)) {
        auto* loop = new BrowserLoop(engine, app, window, std::move(renderer));
        gPageEngine = &engine;
        gPageLoop = loop;
        loop->start();
        emscripten_set_main_loop_arg(
            [](void* arg) {
                if (!static_cast<BrowserLoop*>(arg)->frame()) emscripten_cancel_main_loop();
            },
            loop, 0, 1);
    }
    // Only reached without a renderer.
    std::fprintf(stderr, "frostwick: cannot draw into the canvas (SDL error: %s).\n", SDL_GetError());
    closeWindow(window);
    return 1;
}

}  // namespace fw
