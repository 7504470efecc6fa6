// The frame loop both window builds share: SDL's events into the engine, fixed
// 60 fps steps that drop a backlog, a frame drawn (or held while a picture decodes),
// and the F12 shot. desktop_loop.cpp and browser_loop.cpp drive it each their way.
#pragma once

#include <SDL.h>

#include <ctime>
#include <string>

#include "engine/engine.h"
#include "engine/platform/memory.h"
#include "engine/platform/sdl_events.h"
#include "engine/render.h"

namespace fw {

class Application;

// SDL's video started and a window of the engine's screen size made with `flags`;
// null after a clear message when there is no display.
SDL_Window* openWindow(Engine& engine, Uint32 flags);
// The window gone and SDL's video stopped (the audio backend keeps its own part).
void closeWindow(SDL_Window* window);

// The folder F12's shots go to, in the current working folder.
constexpr const char* kShotFolder = "screenshots";
// A new file for a shot: `folder`/frostwick-YYYYMMDD-HHMMSS.png at the local time
// `now`, with -2, -3, ... after the time when that name is taken; the folder is made
// when needed. Empty, with `why`, when the folder cannot be made.
std::string newShotPath(const std::string& folder, std::time_t now, std::string& why);

class FrameLoop {
public:
    // At most this many steps between two frames drawn.
    static constexpr int kMaxSteps = 5;

    // `renderer` draws into `window`; see EventTranslator for `focusIsBackground`.
    FrameLoop(Engine& engine, Application& app, SDL_Window* window, Renderer& renderer, bool focusIsBackground);

    // The view's frame from the window, the clock from now.
    void start();
    // SDL's queue into the engine; false once the window was closed.
    bool pollEvents();
    // The fixed steps owed since the last call, up to kMaxSteps; a larger backlog
    // (a stall, a debugger, a hidden tab) is dropped instead of raced through.
    // Returns the steps run.
    int advance();
    // Seconds until the next step is owed.
    double untilNextStep() const { return Engine::kFrame - owed_; }
    // Something to draw without a step: a resize, an expose, a shot asked for, the
    // pictures going up again.
    bool needsDrawing() const { return dirty_ || wantShot_ || regaining_; }
    // One frame: drawn (see drawWindowFrame), the shot asked for written, presented.
    // False when it was held back for a picture still decoding.
    bool draw();

    // The window changed size under the loop (the browser's canvas).
    void resized();
    // The page shown or hidden (the browser): foreground or background, once each.
    void pageVisible(bool visible);
    // While on, the clock stands still and no frame is drawn with a picture missing,
    // however long that takes (the browser's first frame, behind the page's loader);
    // the frames' uploads have kLoadingBudget.
    void holdForWholeFrame(bool on) { wholeFrame_ = on; }

    // The GPU lost every picture (a reset render device, a lost WebGL context): the
    // renderer's copies are dropped and every picture goes up again, decoded again
    // where its pixels are gone. Until a frame can be drawn whole, the clock stands
    // still and no frame is drawn.
    void picturesLost();
    // Pictures lost are still going up again.
    bool regaining() const { return regaining_; }
    // The window and renderer from now on (made again after a lost context); with no
    // renderer nothing is drawn.
    void useWindow(SDL_Window* window, Renderer* renderer);

private:
    // Window pixels (origin top-left) to logical points (origin bottom-left).
    Vec2 toLogical(Vec2 pixel) const;
    void syncFrameSize();
    // Acts on one input; false for Quit.
    bool apply(const WindowInput& in);
    // The frame just drawn saved in kShotFolder, its name said on the terminal.
    void writeShot();

    Engine& engine_;
    Application& app_;
    SDL_Window* window_;
    Renderer* renderer_;
    EventTranslator events_;
    MemoryReturn memory_;
    DrawList list_;
    Uint64 last_ = 0;      // the clock when last read
    double owed_ = 0;      // seconds of steps owed
    bool dirty_ = true;
    bool wantShot_ = false;
    bool wholeFrame_ = false;
    bool regaining_ = false;  // since picturesLost(), until a frame is drawn whole
    int held_ = 0;  // frames in a row not drawn for a picture still decoding
};

}  // namespace fw
