// Internal to the SDL side: a renderer drawing into a window.
#pragma once

#include <memory>

#include "render.h"

struct SDL_Window;

namespace fw {

// An accelerated renderer with vsync for the window, falling back to software.
// Null (after one log line) when neither can be made. savePng reads the frame
// back from the renderer, so call it after render() and before present().
std::unique_ptr<Renderer> makeWindowRenderer(SDL_Window* window);

}  // namespace fw
