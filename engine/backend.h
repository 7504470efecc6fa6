// What the SDL side of the engine offers the rest of it. Nothing here is
// included by game code.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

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

// Before the window build starts any thread: every thread's allocations come from
// two heaps in all. Left alone, the allocator gives each thread (the decoders, the
// graphics driver's own) a heap of its own, and the pages freed in each are too
// scattered to hand back, so resident memory creeps up play after play. Does
// nothing where the allocator has no such setting (the browser).
void shareHeaps();

// Hands the memory a scene's pictures and nodes leave free back to the system, on
// a thread of its own, a second after each scene change. Without it the allocator
// keeps the pages of every scene's pictures, and a long session creeps up. Does
// nothing where the allocator cannot (the browser).
class MemoryReturn {
public:
    MemoryReturn() = default;
    ~MemoryReturn();
    MemoryReturn(const MemoryReturn&) = delete;
    MemoryReturn& operator=(const MemoryReturn&) = delete;
    // Once a frame, after the engine's step.
    void frame(Engine& engine);
    // Times the memory was handed back so far.
    int returns() const { return returns_; }
    // Until the one running, if any, is over.
    void wait();

private:
    const void* scene_ = nullptr;  // the running scene last seen settled
    int countdown_ = -1;           // frames until the next return, -1 for none
    int returns_ = 0;
    std::thread worker_;
    std::atomic<bool> busy_{false};
};

}  // namespace fw
