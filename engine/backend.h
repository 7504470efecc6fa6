// What the SDL side of the engine offers the rest of it. Nothing here is
// included by game code.
#pragma once

#include <memory>

#include "audio.h"
#include "render.h"

namespace fw {

class Engine;
class Application;

// SDL_mixer playback of MP3 effects and music. When no audio device can be opened
// it logs one line and returns a silent backend.
std::unique_ptr<AudioBackend> makeMixerAudio();

// Opens a resizable window of the engine's screen size, runs the frame loop at 60 fps
// (mouse and touch as touches, Escape as the back key, focus loss and minimising as
// background and foreground) until the director ends or the window is closed.
// Returns the process exit code; prints a clear message and returns 1 without a display.
int runWindow(Engine& engine, Application& app);

}  // namespace fw
