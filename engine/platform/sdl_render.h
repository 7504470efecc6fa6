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

// One frame of the window: uploads decoded pictures ahead of need for a moment,
// then builds the draw list and draws it. A frame that would lack a picture still
// being decoded is not drawn (the screen keeps the last one), up to a few frames
// in a row; false then, and the caller does not present.
bool drawWindowFrame(Engine& engine, Renderer& renderer, DrawList& list, int& heldFrames);

}  // namespace fw
