// Particle effects read from plist files (the format is described in PARTICLES.md).
// A missing or broken plist gives one log line and an empty effect, never null.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "node.h"

namespace fw {

// One effect as read from its plist (keys and defaults in PARTICLES.md).
struct ParticleConfig {
    std::string textureFileName;  // empty: the built-in dot
    static constexpr int kMaxParticles = 1000;  // larger counts are clamped to it
    int maxParticles = 100;
    float duration = -1;          // seconds, negative = forever
    float emissionRate = 100;     // per second
    float life = 1, lifeVar = 0;
    float angle = 90, angleVar = 0;  // degrees, 0 = right, 90 = up
    float speed = 0, speedVar = 0;
    Vec2 gravity;
    Vec2 posVar;
    float startSize = 16, startSizeVar = 0;
    float finishSize = -1, finishSizeVar = 0;  // -1: keeps the start size
    float startColor[4] = {1, 1, 1, 1}, startColorVar[4] = {0, 0, 0, 0};
    float finishColor[4] = {1, 1, 1, 1}, finishColorVar[4] = {0, 0, 0, 0};
    bool hasFinishColor[4] = {false, false, false, false};
    float rotStart = 0, rotStartVar = 0;
    float rotEnd = 0, rotEndVar = 0;
    bool hasRotEnd = false;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    int blendSrc = 770, blendDst = 771;
    bool additive = false;
    bool relative = false;        // positionType 1
};

class ParticleSystem;

// A plist as read once: its values, or null when the file cannot be used, and
// the lines reading it wrote to the log (once, when it was read).
struct ParticleDefinition {
    std::shared_ptr<const ParticleConfig> cfg;
    std::vector<std::string> notes;
};

// Per engine: each plist read once, and finished bursts parked for the next
// effect of the same file (a plain pointer to one stays valid meanwhile). The window
// and the browser read the play's files ahead, in its order, in frames with time left
// (readAhead), so that no scene's build or tool action reads one.
class ParticleLibrary {
public:
    ParticleLibrary();
    const ParticleDefinition& definition(const std::string& file);
    // The files to read ahead, in the order the game first uses them.
    void setAheadOrder(std::vector<std::string> files) { order_ = std::move(files), next_ = 0; }
    // Reads the next file of that order not read yet, once its pack is here (one still
    // coming holds back those after it), when `seconds` leave room for a read as long as
    // the last one (at most kReadGuess * 8, so that one held-up read stops nothing); the
    // seconds it took.
    double readAhead(double seconds);
    void retire(std::shared_ptr<ParticleSystem> ps);
    std::shared_ptr<ParticleSystem> reuse(const std::string& file);
    std::size_t retiredCount() const;
    std::size_t definitionCount() const { return defs_.size(); }

private:
    std::map<std::string, ParticleDefinition> defs_;
    std::map<std::string, std::vector<std::shared_ptr<ParticleSystem>>> retired_;
    std::vector<std::string> order_;
    std::size_t next_ = 0;        // order_'s next to read
    static constexpr double kReadGuess = 0.0005;  // seconds, before any read
    double lastRead_ = kReadGuess;
};

class ParticleSystem : public Node {
public:
    // Never null: a bad file yields an effect that emits nothing. A one-shot effect
    // (duration >= 0) leaves its parent by itself once it has run its course and
    // its last particle is gone.
    static std::shared_ptr<ParticleSystem> create(const std::string& plist);
    ParticleSystem();
    ~ParticleSystem() override;

    // Stops emitting; live particles finish their lives.
    void stopSystem();
    // Clears all particles and starts emitting from the beginning.
    void resetSystem();
    bool isActive() const;
    int getParticleCount() const;
    const std::string& getFile() const { return file_; }
    bool isEmpty() const;  // true when the plist could not be used
    const ParticleConfig& getConfig() const;
    // Live particle centres: in the parent's coordinates for free effects, in the
    // node's own coordinates for relative ones.
    std::vector<Vec2> getParticlePositions() const;

    void update(float dt) override;
    void draw(DrawList& out, const Affine& world) override;
    void onEnter() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string file_;
};

}  // namespace fw
