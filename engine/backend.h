// What the SDL side of the engine offers the rest of it. Nothing here is
// included by game code.
#pragma once

#include <memory>

#include "audio.h"
#include "render.h"
#include "services.h"

namespace fw {

class Engine;
class Application;

// SDL_mixer playback of MP3 effects and music. When no audio device can be opened
// it logs one line and returns a silent backend.
std::unique_ptr<AudioBackend> makeMixerAudio();

// Headless: silent, each sound decoded once on first use by the same decoder, so
// that a broken one logs the player's line. The default when no backend is given.
std::unique_ptr<AudioBackend> makeDecodingAudio();

// The services of a real system: addresses open in the desktop's browser (SDL_OpenURL)
// or, in the browser build, in a new tab.
std::unique_ptr<Services> makeSystemServices();

// Opens a resizable window of the engine's screen size, runs the frame loop at 60 fps
// (mouse and touch as touches, Escape as the back key, focus loss and minimising as
// background and foreground) until the director ends or the window is closed.
// Returns the process exit code; prints a clear message and returns 1 without a display.
int runWindow(Engine& engine, Application& app);

// What the window build changes in a configuration: pictures never waited for when
// they can be done without, pixels kept on the GPU only, the dump's records bounded.
struct EngineConfig;
void useWindowSettings(EngineConfig& cfg);

}  // namespace fw
