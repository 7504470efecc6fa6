// The engine context and its frame step.
#include "engine.h"

#include <chrono>
#include <cmath>

namespace fw {

static Engine* g_current = nullptr;

Engine::Engine(const EngineConfig& cfg, std::unique_ptr<AudioBackend> audio, std::unique_ptr<Services> services)
    : cfg_(cfg),
      previous_(g_current),
      random_(cfg.seed),
      textures_(cfg.assetDir, cfg.decode),
      audio_(cfg.assetDir, std::move(audio)),
      services_(services ? std::move(services) : std::make_unique<Services>()) {
    log_.setLimit(cfg.recordLimit);
    log_.writeEarly(takeHeldLines());  // written before any engine, the audio backend's among them
    audio_.setRecordLimit(cfg.recordLimit);
    services_->setRecordLimit(cfg.recordLimit);
    g_current = this;
}

Engine::~Engine() {
    // Scenes go first, while the engine they may call into still exists.
    director_.shutdown();
    g_current = previous_;
}

Engine& Engine::get() { return *g_current; }
bool Engine::exists() { return g_current != nullptr; }

void Engine::step(double dt) {
    if (dt == kFrame) ++wholeFrames_;
    else otherTime_ += dt;
    // Whole frames are counted, not summed, so that times read 0.5 and not 0.49999999999999994.
    time_ = std::round((double(wholeFrames_) * kFrame + otherTime_) * 1e9) / 1e9;
    ++frame_;
    if (director_.isAnimating()) tick(dt);
    if (stepHook_) stepHook_();
}

void Engine::tick(double dt) {
    const auto began = std::chrono::steady_clock::now();
    director_.tick(dt);
    // Pictures follow the scenes: once a replaced scene is gone, forget the pictures
    // only it used. The director frees a scene one tick after it lets go of it.
    if (!director_.isInTransition() && director_.getRunningScene() != trimmedFor_) {
        if (trimArmed_) {
            trimmedFor_ = director_.getRunningScene();
            textures_.trim();
        }
        trimArmed_ = !trimArmed_;
    }
    scheduler_.tick(dt);
    audio_.tick();
    // Replays take in every picture asked for this frame, so that they run the same every time.
    if (textures_.options().waitToDraw) {
        textures_.settle();
    } else if (!decodeAfterSteps_) {
        decodeFrame(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
}

void Engine::decodeFrame(double spent) {
    textures_.pump(spent);
    readParticlesAhead();
    decodeSoundsAhead();
}

double Engine::aheadSeconds(double fallback) {
    const double left = textures_.frameDecodeLeft();
    return left >= 0 ? left : fallback;
}

void Engine::readParticlesAhead() {
    textures_.spendDecoding(particles_.readAhead(aheadSeconds(kParticlesAheadSeconds)));
}

void Engine::decodeSoundsAhead() { textures_.spendDecoding(audio_.decodeAhead(aheadSeconds(Audio::kAheadSeconds))); }

// A node that its own call-back took out of the tree acts for no scene from then on.
bool Engine::actingForLeftScene() const {
    const Node* n = scheduler_.caller();
    if (!n) return false;
    while (n->getParent()) n = n->getParent();
    const auto* scene = dynamic_cast<const Scene*>(n);
    return scene && scene->isLeft();
}

void Engine::advance(double seconds) {
    long frames = std::lround(seconds / kFrame);
    for (long i = 0; i < frames; ++i) step(kFrame);
}

}  // namespace fw
