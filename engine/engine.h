// The engine context: one per process (tests make one per test). It owns the
// director, scheduler, dispatcher, audio, textures, services, log and random
// source, and advances them frame by frame on a clock it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio.h"
#include "director.h"
#include "events.h"
#include "log.h"
#include "particles.h"
#include "scheduler.h"
#include "services.h"
#include "texture.h"

namespace fw {

struct EngineConfig {
    std::string assetDir = "assets";
    std::uint32_t seed = 1;
    Size screen{768, 1024};  // frame size in pixels
    std::string windowName = "Frostwick";
    DecodeOptions decode;
    // Sounds, log lines and service calls kept for the dump: the most recent this
    // many of each, 0 for all (replays keep all; the window build bounds them).
    std::size_t recordLimit = 0;
};

class Engine {
public:
    explicit Engine(const EngineConfig& cfg, std::unique_ptr<AudioBackend> audio = nullptr,
                    std::unique_ptr<Services> services = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine made most recently and still alive.
    static Engine& get();
    static bool exists();

    // One frame of dt seconds: the clock moves on; while animating, the scheduler
    // and director tick.
    void step(double dt);
    // Advances by whole frames of 1/60 s (rounded to the nearest frame).
    void advance(double seconds);
    // Called at the end of every step (benchmarks draw and time each frame there).
    void setStepHook(std::function<void()> hook) { stepHook_ = std::move(hook); }
    double time() const { return time_; }
    // The running scene runs alone: no fade under way, and the pictures only the
    // scenes before it used are forgotten.
    bool sceneSettled() const {
        return !director_.isInTransition() && director_.getRunningScene() == trimmedFor_;
    }
    std::uint64_t frame() const { return frame_; }
    // The code running now is an action, timer or update of a scene the game has left
    // (Scene::markLeft()): audio and services drop what it starts.
    bool actingForLeftScene() const;
    // Effects decode ahead in what is left of the frame's decoding time (each tick after
    // the pictures' pump; the browser's loop also behind its loader).
    void decodeSoundsAhead();
    // The play's particle files are read ahead before that, one a frame at most, when
    // the time left fits a read (2 ms on the desktop, which gives no frame's time).
    void readParticlesAhead();
    static constexpr double kParticlesAheadSeconds = 0.002;
    // When on, ticks leave the pictures' pump and the sounds to the loop, which calls
    // decodeFrame() once after a frame's steps: a scene built in a later step of the frame
    // then leaves the decoding only what it did not take (the browser's loop).
    void setDecodeAfterSteps(bool on) { decodeAfterSteps_ = on; }
    // The pump, the particle files, then the sounds, in what is left of the frame's decoding
    // time (`spent`: what this tick took of it already, told to the pump).
    void decodeFrame(double spent = 0);

    Director& director() { return director_; }
    Scheduler& scheduler() { return scheduler_; }
    EventDispatcher& events() { return events_; }
    Audio& audio() { return audio_; }
    TextureCache& textures() { return textures_; }
    ParticleLibrary& particles() { return particles_; }
    Services& services() { return *services_; }
    Log& logger() { return log_; }
    Random& random() { return random_; }
    const EngineConfig& config() const { return cfg_; }
    std::uint64_t nextSerial() { return ++serial_; }

    static constexpr double kFrame = 1.0 / 60.0;

private:
    // What is left of the frame's decoding time, or `fallback` where no frame gives one.
    double aheadSeconds(double fallback);
    void tick(double dt);

    EngineConfig cfg_;
    Engine* previous_;
    double time_ = 0;
    std::uint64_t wholeFrames_ = 0;
    double otherTime_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t serial_ = 0;
    std::function<void()> stepHook_;
    const Scene* trimmedFor_ = nullptr;
    bool trimArmed_ = false;
    bool decodeAfterSteps_ = false;
    Log log_;
    Random random_;
    TextureCache textures_;
    ParticleLibrary particles_;
    Audio audio_;
    std::unique_ptr<Services> services_;
    Scheduler scheduler_;
    EventDispatcher events_;
    Director director_;
};

inline Director& director() { return Engine::get().director(); }
inline EventDispatcher& events() { return Engine::get().events(); }
inline Audio& audio() { return Engine::get().audio(); }
inline TextureCache& textures() { return Engine::get().textures(); }
inline Services& services() { return Engine::get().services(); }

}  // namespace fw
