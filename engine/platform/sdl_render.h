// The window's renderer and its frames: a renderer drawing into an SDL window, and
// one frame drawn with uploads ahead of need. Internal to engine/platform/ and the
// benchmarks; the headless renderer is declared in render.h.
#pragma once

#include <memory>

#include "engine/render.h"

struct SDL_Window;

namespace fw {

class Engine;

// An accelerated renderer with vsync for the window, falling back to software.
// Null (after one log line) when neither can be made. savePng reads the frame
// back from the renderer, so call it after render() and before present().
std::unique_ptr<Renderer> makeWindowRenderer(SDL_Window* window);

// Main-thread time a window frame gives its pictures' uploads, in seconds.
struct FrameBudget {
    double ahead = 0.002;  // uploading what is decoded, ahead of need
    double shown = 0.003;  // with what the frame shows, in all
    double busy = 0.008;   // a frame that has run this long (in the browser) uploads nothing more,
                           // and is drawn only if the one before was held
    // When set, a frame that has run this long taking pictures in leaves its drawing to the next.
    double drawWithin = 0;
};
// While only the page's loader is on screen nothing else needs the frame; the first frame
// drawn, which compiles the drawing's shaders, then does nothing else.
constexpr FrameBudget kLoadingBudget{0.02, 0.02, 0.04, 0.004};

// One frame of the window: uploads decoded pictures ahead of need for a moment (those
// of the scenes shown, then those asked for ahead), then builds the draw list and draws it. A frame that would lack a picture still
// being decoded is not drawn (the screen keeps the last one), up to a few frames
// in a row; false then, and the caller does not present.
bool drawWindowFrame(Engine& engine, Renderer& renderer, DrawList& list, int& heldFrames,
                     const FrameBudget& budget = {});

}  // namespace fw
