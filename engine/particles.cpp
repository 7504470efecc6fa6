// Plist particle effects: parsing (pugixml), emitter, simulation and drawing.
#include "particles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pugixml.hpp>

#include "asset_path.h"
#include "engine.h"
#include "log.h"
#include "render.h"
#include "texture.h"

namespace fw {

namespace {

// One simulated particle. spawn fixes the start and end values once, update changes only age, vel
// and pos, and draw blends colour, size and rotation between the two ends by age / life.
struct Particle {
    Vec2 pos;  // relative to the emitter origin it was born at
    Vec2 vel;
    float radial = 0, tangential = 0;
    float c0[4] = {}, c1[4] = {};
    float size0 = 0, size1 = 0;
    float rot0 = 0, rot1 = 0;
    float age = 0, life = 0;
    Affine birth;  // free effects: the emitter's node-to-parent transform at birth
};

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Uniform in [-1, 1] from the engine's seeded source.
float randomSigned() {
    constexpr int kSteps = 1000000;
    // A draw of 250000 gives 0.5 - 1 = -0.5, and a draw of 0 gives -1.
    return static_cast<float>(Engine::get().random().range(0, kSteps)) * (2.0f / kSteps) - 1.0f;
}

// v +/- var; draws nothing from the random source when there is no variance.
float vary(float v, float var) { return var != 0 ? v + var * randomSigned() : v; }

std::string trim(const char* s) {
    std::string out(s ? s : "");
    const char* ws = " \t\r\n";
    auto b = out.find_first_not_of(ws);
    // Text that is all blanks leaves here, so the search from the back below finds a character for
    // certain.
    if (b == std::string::npos) return {};
    auto e = out.find_last_not_of(ws);
    return out.substr(b, e - b + 1);
}

// A plist value as a number: <real>, <integer>, <string> holding a number, <true/>, <false/>.
bool readNumber(const pugi::xml_node& value, double& out) {
    const char* tag = value.name();
    if (std::strcmp(tag, "true") == 0) { out = 1; return true; }
    if (std::strcmp(tag, "false") == 0) { out = 0; return true; }
    if (std::strcmp(tag, "real") != 0 && std::strcmp(tag, "integer") != 0 &&
        std::strcmp(tag, "string") != 0)
        return false;
    std::string text = trim(value.child_value());
    if (text.empty()) return false;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The end check refuses trailing text such as "12px". strtod also accepts "inf" and "nan",
    // which isfinite turns away. out is written only on success.
    if (errno == ERANGE || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Soft white dot used when a plist names no picture.
const Texture& builtInDot() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::shared_ptr<Texture> dot = [] {
        auto t = std::make_shared<Texture>();
        constexpr int n = 32;
        t->name = "<particle dot>";
        t->width = t->height = n;
        t->id = 0xFFFFFFFF00000001ull;  // far from the cache's own ids
        t->rgba.resize(n * n * 4);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // Pixel centres map to the range -1 to 1: for n = 32, x = 0 gives -0.96875 and x =
                // 31 gives 0.96875.
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                // Falls from 1 at the centre to 0 at distance 1; the corners lie further out and
                // would go negative without the clamp. Squaring it below softens the edge: at
                // distance 0.5 the alpha is 0.25 * 255, rounded to 64.
                float a = clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
                std::uint8_t* p = &t->rgba[(y * n + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<std::uint8_t>(std::lround(a * a * 255));
            }
        }
        return t;
    }();
    return *dot;
}

}  // namespace

namespace {
// Declared ahead because definition() below calls it, while the body stands further down in the
// same unnamed namespace.
ParticleDefinition readDefinition(const std::string& file);
}  // namespace

// Reads a file at most once. A failed read is stored too, with a null cfg, so a bad file is
// neither parsed nor reported again.
const ParticleDefinition& ParticleLibrary::definition(const std::string& file) {
    auto it = defs_.find(file);
    if (it == defs_.end()) {
        it = defs_.emplace(file, readDefinition(file)).first;
        // Reported once, when read: every later effect of the file is the same.
        for (const std::string& line : it->second.notes) log("%s", line.c_str());
    }
    return it->second;
}

void ParticleLibrary::retire(std::shared_ptr<ParticleSystem> ps) {
    // std::move is only a cast here, so getFile() still reads a live pointer before push_back
    // takes it over.
    retired_[ps->getFile()].push_back(std::move(ps));
}

// Hands over the system parked last for this file, or null when none is waiting. It comes back as
// it was parked; create() puts it into its starting state.
std::shared_ptr<ParticleSystem> ParticleLibrary::reuse(const std::string& file) {
    auto it = retired_.find(file);
    if (it == retired_.end() || it->second.empty()) return nullptr;
    std::shared_ptr<ParticleSystem> ps = std::move(it->second.back());
    it->second.pop_back();
    return ps;
}

std::size_t ParticleLibrary::retiredCount() const {
    std::size_t n = 0;
    for (const auto& entry : retired_) n += entry.second.size();
    return n;
}

// The running state of one system. The definition is shared between the systems of a file and is
// const, so whatever changes per effect belongs here.
struct ParticleSystem::Impl {
    std::shared_ptr<const ParticleConfig> def;
    // Needs def to be set. create() sets it on each of its paths, using a default config when
    // there is nothing to play.
    const ParticleConfig& cfg() const { return *def; }
    // True when there is no usable definition: update and draw then do nothing, and resetSystem
    // does not start emission.
    bool empty = true;
    // Whether new particles are born. Those already alive go on ageing and moving after it turns
    // false.
    bool active = false;
    double elapsed = 0;
    // Seconds of emission time not yet turned into particles; each birth takes one interval of 1 /
    // emissionRate from it.
    double emitCounter = 0;
    std::shared_ptr<Texture> texture;
    std::vector<Particle> particles;

    // age is how long before the end of the current frame the particle was born, in seconds.
    void spawn(const Node& node, float age);
    void advance(Particle& p, float dt) const;
};

namespace {

// No effect of the game comes near this; a larger file is not read.
constexpr std::size_t kMaxPlistBytes = 1 << 20;

// Failure is told by a null cfg in the result. Messages are gathered in notes instead of being
// printed, and definition() logs them.
ParticleDefinition readDefinition(const std::string& file) {
    ParticleDefinition out;
    // Hides the global log inside this function, so each call below adds a line to out.notes.
    auto log = [&out](const char* fmt, auto... args) { out.notes.push_back(format(fmt, args...)); };
    const AssetFile at = assetPath(Engine::get().textures().assetDir(), file);
    // Other error values go on to load_file, whose status then chooses the message, as for a file
    // that does not exist.
    if (at.error == AssetError::Outside || at.error == AssetError::NotAFile) {
        log("Particles: cannot read '%s': %s", file.c_str(), at.why);
        return out;
    }
    if (at.bytes > kMaxPlistBytes) {
        log("Particles: cannot read '%s': larger than 1 MiB", file.c_str());
        return out;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_file(at.path.c_str());
    if (!res) {
        if (res.status == pugi::status_file_not_found)
            log("Particles: cannot read '%s': file not found", file.c_str());
        else if (res.status == pugi::status_io_error || res.status == pugi::status_out_of_memory)
            log("Particles: cannot read '%s': the file cannot be read", file.c_str());
        else
            log("Particles: cannot read '%s': malformed XML (%s at offset %lld)", file.c_str(),
                res.description(), static_cast<long long>(res.offset));
        return out;
    }
    pugi::xml_node root = doc.document_element();
    pugi::xml_node dict;
    // Both a bare <dict> root and a <plist> whose first element is a <dict> are accepted.
    if (std::strcmp(root.name(), "dict") == 0) {
        dict = root;
    } else if (std::strcmp(root.name(), "plist") == 0) {
        // Skips comments and text ahead of the first element. If there is none, the null node's
        // name is an empty string and the comparison below simply fails.
        pugi::xml_node first = root.find_child([](pugi::xml_node n) {
            return n.type() == pugi::node_element;
        });
        if (std::strcmp(first.name(), "dict") == 0) dict = first;
    }
    if (!dict) {
        log("Particles: cannot read '%s': the root is not a <dict>", file.c_str());
        return out;
    }

    auto cfg = std::make_shared<ParticleConfig>();
    ParticleConfig& c = *cfg;
    // Bounds no effect of the game comes near; a value outside is clamped to them.
    constexpr double kForever = -1e6;  // any negative duration or finish size means "none"
    constexpr double kMaxRate = 10000, kMaxLife = 60, kMaxAngle = 3600, kMaxSpeed = 10000;
    constexpr double kMaxAccel = 100000, kMaxSpread = 10000, kMaxSize = 256;
    // One accepted numeric key. lo and hi are inclusive. A null target means the value is stored
    // by name at the end of the loop; present, where set, records that the file gave the key.
    struct Key {
        const char* name;
        float* target;
        bool* present;
        double lo, hi;
    };
    // Variances may be negative because vary() spreads both ways, so -5 covers the same range as
    // 5. The present flags let spawn tell a missing finish colour or end rotation from one given
    // as 0.
    const Key floats[] = {
        {"duration", &c.duration, nullptr, kForever, 86400},
        {"emissionRate", &c.emissionRate, nullptr, 0, kMaxRate},
        {"particleLifespan", &c.life, nullptr, 0, kMaxLife},
        {"particleLifespanVariance", &c.lifeVar, nullptr, -kMaxLife, kMaxLife},
        {"angle", &c.angle, nullptr, -kMaxAngle, kMaxAngle},
        {"angleVariance", &c.angleVar, nullptr, -kMaxAngle, kMaxAngle},
        {"speed", &c.speed, nullptr, -kMaxSpeed, kMaxSpeed},
        {"speedVariance", &c.speedVar, nullptr, -kMaxSpeed, kMaxSpeed},
        {"gravityx", &c.gravity.x, nullptr, -kMaxAccel, kMaxAccel},
        {"gravityy", &c.gravity.y, nullptr, -kMaxAccel, kMaxAccel},
        {"sourcePositionVariancex", &c.posVar.x, nullptr, -kMaxSpread, kMaxSpread},
        {"sourcePositionVariancey", &c.posVar.y, nullptr, -kMaxSpread, kMaxSpread},
        {"startParticleSize", &c.startSize, nullptr, 0, kMaxSize},
        {"startParticleSizeVariance", &c.startSizeVar, nullptr, -kMaxSize, kMaxSize},
        {"finishParticleSize", &c.finishSize, nullptr, kForever, kMaxSize},
        {"finishParticleSizeVariance", &c.finishSizeVar, nullptr, -kMaxSize, kMaxSize},
        {"startColorRed", &c.startColor[0], nullptr, 0, 1},
        {"startColorGreen", &c.startColor[1], nullptr, 0, 1},
        {"startColorBlue", &c.startColor[2], nullptr, 0, 1},
        {"startColorAlpha", &c.startColor[3], nullptr, 0, 1},
        {"startColorVarianceRed", &c.startColorVar[0], nullptr, -1, 1},
        {"startColorVarianceGreen", &c.startColorVar[1], nullptr, -1, 1},
        {"startColorVarianceBlue", &c.startColorVar[2], nullptr, -1, 1},
        {"startColorVarianceAlpha", &c.startColorVar[3], nullptr, -1, 1},
        {"finishColorRed", &c.finishColor[0], &c.hasFinishColor[0], 0, 1},
        {"finishColorGreen", &c.finishColor[1], &c.hasFinishColor[1], 0, 1},
        {"finishColorBlue", &c.finishColor[2], &c.hasFinishColor[2], 0, 1},
        {"finishColorAlpha", &c.finishColor[3], &c.hasFinishColor[3], 0, 1},
        {"finishColorVarianceRed", &c.finishColorVar[0], nullptr, -1, 1},
        {"finishColorVarianceGreen", &c.finishColorVar[1], nullptr, -1, 1},
        {"finishColorVarianceBlue", &c.finishColorVar[2], nullptr, -1, 1},
        {"finishColorVarianceAlpha", &c.finishColorVar[3], nullptr, -1, 1},
        {"rotationStart", &c.rotStart, nullptr, -kMaxAngle, kMaxAngle},
        {"rotationStartVariance", &c.rotStartVar, nullptr, -kMaxAngle, kMaxAngle},
        {"rotationEnd", &c.rotEnd, &c.hasRotEnd, -kMaxAngle, kMaxAngle},
        {"rotationEndVariance", &c.rotEndVar, nullptr, -kMaxAngle, kMaxAngle},
        {"radialAcceleration", &c.radialAccel, nullptr, -kMaxAccel, kMaxAccel},
        {"radialAccelVariance", &c.radialAccelVar, nullptr, -kMaxAccel, kMaxAccel},
        {"tangentialAcceleration", &c.tangentialAccel, nullptr, -kMaxAccel, kMaxAccel},
        {"tangentialAccelVariance", &c.tangentialAccelVar, nullptr, -kMaxAccel, kMaxAccel},
    };
    // These have no target and are told apart by name after the range check. positionType is the
    // final else there, so a new entry needs its own branch before it.
    const Key ints[] = {{"maxParticles", nullptr, nullptr, 0, ParticleConfig::kMaxParticles},
                        {"blendFuncSource", nullptr, nullptr, 0, 65535},
                        {"blendFuncDestination", nullptr, nullptr, 0, 65535},
                        {"positionType", nullptr, nullptr, 0, 2}};
    double positionType = 0;
    bool hasRate = false;

    // A plist dict is a flat run of <key> and value siblings. Only direct children are visited,
    // and if a key occurs twice the later usable value wins.
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        const std::string name = trim(k.child_value());
        pugi::xml_node value = k.next_sibling();
        while (value && value.type() != pugi::node_element) value = value.next_sibling();
        // A key with no value is followed by the next <key> or by nothing. It is skipped, and the
        // following key is still read in its own turn.
        if (!value || std::strcmp(value.name(), "key") == 0) continue;

        if (name == "textureFileName") {
            if (std::strcmp(value.name(), "string") == 0)
                c.textureFileName = trim(value.child_value());
            else
                log("Particles: '%s': textureFileName is not a <string>, ignored", file.c_str());
            continue;
        }
        const Key* key = nullptr;
        for (const Key& f : floats)
            if (name == f.name) key = &f;
        for (const Key& f : ints)
            if (name == f.name) key = &f;
        if (!key) continue;  // a key we do not use

        double v = 0;
        // The field keeps its default, and a bad emissionRate also leaves hasRate false, so the
        // rate is worked out below.
        if (!readNumber(value, v)) {
            log("Particles: '%s': %s has a value that is not a number, using the default",
                file.c_str(), name.c_str());
            continue;
        }
        if (v < key->lo || v > key->hi) {
            // For example, a startParticleSize of 300 is logged and becomes 256.
            const double to = std::clamp(v, key->lo, key->hi);
            log("Particles: '%s': %s of %g is out of range (%g to %g), using %g", file.c_str(), name.c_str(), v,
                key->lo, key->hi, to);
            v = to;
        }
        if (key->target) {
            *key->target = static_cast<float>(v);
            if (key->present) *key->present = true;
            if (key->target == &c.emissionRate) hasRate = true;
        } else if (name == "maxParticles") {
            c.maxParticles = static_cast<int>(std::lround(v));
        } else if (name == "blendFuncSource") {
            c.blendSrc = static_cast<int>(std::lround(v));
        } else if (name == "blendFuncDestination") {
            c.blendDst = static_cast<int>(std::lround(v));
        } else {
            positionType = v;
        }
    }

    c.life = std::max(0.0f, c.life);
    // With no rate in the file, emission is set to keep about maxParticles alive: 100 particles
    // living 2 seconds give 50 a second. A lifespan of 0 gives rate 0 instead of a division by
    // zero.
    if (!hasRate) c.emissionRate = c.life > 0 ? static_cast<float>(c.maxParticles) / c.life : 0;
    // The derived rate has not been through the table's limits: 100 particles with a lifespan of
    // 0.001 would give 100000 a second, cut here to 10000.
    c.emissionRate = std::clamp(c.emissionRate, 0.0f, static_cast<float>(kMaxRate));
    c.additive = c.blendDst == 1;
    // Values strictly between 0.5 and 1.5 count as 1, where particles move with the node.
    // Otherwise, as with 0 or 2, they are free.
    c.relative = std::fabs(positionType - 1) < 0.5;

    // Set only once everything is read, so each early return above leaves cfg null.
    out.cfg = std::move(cfg);
    return out;
}

}  // namespace

// Moves a particle one step in the emitter's own axes. For a free effect gravity therefore turns
// with the node's rotation at birth, since the birth transform is applied afterwards.
void ParticleSystem::Impl::advance(Particle& p, float dt) const {
    Vec2 radial;
    float len = p.pos.length();
    // At the emitter origin there is no outward direction, and dividing by a zero length is
    // avoided.
    if (len > 0) radial = p.pos * (1.0f / len);
    // The outward direction turned a quarter counter-clockwise: at (3, 4) radial is (0.6, 0.8) and
    // tangent is (-0.8, 0.6).
    Vec2 tangent(-radial.y, radial.x);
    Vec2 acc = cfg().gravity + radial * p.radial + tangent * p.tangential;
    // Velocity is updated first and the new velocity moves the particle; swapping the two lines
    // would change every path.
    p.vel = p.vel + acc * dt;
    p.pos = p.pos + p.vel * dt;
}

// Rolls a particle's values and adds it to the list; the caller checks the particle cap. The order
// of the vary calls matters: they share the engine's seeded source, so reordering them changes the
// effects seen for a given seed.
void ParticleSystem::Impl::spawn(const Node& node, float age) {
    const ParticleConfig& c = cfg();
    Particle p;
    p.life = std::max(0.0f, vary(c.life, c.lifeVar));
    // The braces fix the evaluation order, x before y, which keeps the random sequence the same
    // across compilers.
    p.pos = {vary(0, c.posVar.x), vary(0, c.posVar.y)};
    float a = degToRad(vary(c.angle, c.angleVar));
    float s = vary(c.speed, c.speedVar);
    // Angles run counter-clockwise from the x axis, so 90 degrees sends the particle along
    // positive y. A negative speed reverses it.
    p.vel = Vec2(std::cos(a), std::sin(a)) * s;
    p.radial = vary(c.radialAccel, c.radialAccelVar);
    p.tangential = vary(c.tangentialAccel, c.tangentialAccelVar);
    for (int i = 0; i < 4; ++i) {
        p.c0[i] = clamp01(vary(c.startColor[i], c.startColorVar[i]));
        // A channel without a finish value copies the start value already rolled, so it stays
        // constant over the life instead of drifting to a second random value.
        p.c1[i] = c.hasFinishColor[i] ? clamp01(vary(c.finishColor[i], c.finishColorVar[i]))
                                      : p.c0[i];
    }
    p.size0 = std::max(0.0f, vary(c.startSize, c.startSizeVar));
    // The sign of the configured size decides, not the rolled one: below zero keeps the start
    // size, while a finish size of 5 with variance 10 can roll -5 and becomes 0.
    p.size1 = c.finishSize < 0 ? p.size0 : std::max(0.0f, vary(c.finishSize, c.finishSizeVar));
    p.rot0 = vary(c.rotStart, c.rotStartVar);
    p.rot1 = c.hasRotEnd ? vary(c.rotEnd, c.rotEndVar) : p.rot0;
    // Keeps a free particle where it was born when the node moves on. Relative effects do not read
    // birth.
    if (!c.relative) p.birth = node.nodeToParentTransform();

    // Born part-way through the frame: catch up with the rest of it.
    if (age >= p.life) return;
    // The missed time is made up in a single step of that length, so births within one frame are
    // spread along the path instead of clumping at the origin.
    if (age > 0) {
        p.age = age;
        advance(p, age);
    }
    particles.push_back(p);
}

ParticleSystem::ParticleSystem() : impl_(std::make_unique<Impl>()) {}
// Defaulted here because the unique_ptr can destroy Impl only where that type is complete.
ParticleSystem::~ParticleSystem() = default;

std::shared_ptr<ParticleSystem> ParticleSystem::create(const std::string& plist) {
    static const auto kNone = std::make_shared<const ParticleConfig>();
    // Without an engine there is no asset folder or random source, so the result is an empty
    // system that keeps its file name but never emits.
    if (!Engine::exists()) {
        auto ps = std::make_shared<ParticleSystem>();
        ps->file_ = plist;
        ps->impl_->def = kNone;
        return ps;
    }
    Engine& e = Engine::get();
    const ParticleDefinition& def = e.particles().definition(plist);

    std::shared_ptr<ParticleSystem> ps = e.particles().reuse(plist);
    // Whatever a user of the node can change needs a line in this branch, or it carries over into
    // the next effect that gets this object.
    if (ps) {
        // A parked burst of the same file: back to how a new node starts.
        ps->setPosition(0, 0);
        ps->setAnchorPoint({0, 0});
        ps->setScale(1);
        ps->setRotation(0);
        ps->setOpacity(255);
        ps->setVisible(true);
        ps->setIgnoreAnchorForPosition(false);
        ps->setContentSize({});
        ps->setTag(-1);
        ps->setName("");
        ps->removeAllChildren();
        ps->stopAllActions();
        ps->unscheduleAllCallbacks();
        // A retired burst still has its elapsed time at or past its duration; left in place, it
        // would stop again without emitting.
        ps->resetSystem();
    } else {
        ps = std::make_shared<ParticleSystem>();
        ps->file_ = plist;
    }
    Impl& m = *ps->impl_;
    // Replaces whatever a reused system held. A file that failed to read gets the default config,
    // so getConfig() still has something to return.
    m.def = def.cfg ? def.cfg : kNone;
    m.empty = !def.cfg;
    m.active = !m.empty;
    // A system with no texture is drawn with the built-in dot.
    m.texture = nullptr;
    const ParticleConfig& c = m.cfg();
    if (!c.textureFileName.empty()) m.texture = e.textures().get(c.textureFileName);
    // At most 1024 places are set aside up front; an effect allowed 5000 particles grows the list
    // as it needs them.
    m.particles.reserve(static_cast<std::size_t>(std::min(c.maxParticles, 1024)));
    return ps;
}

// Particles already alive play out. elapsed stands still while inactive, so a burst stopped before
// its duration does not meet the retirement test in update.
void ParticleSystem::stopSystem() { impl_->active = false; }

// Clears living particles at once and starts emission from the beginning, unless there is no
// definition to play.
void ParticleSystem::resetSystem() {
    impl_->particles.clear();
    impl_->elapsed = 0;
    impl_->emitCounter = 0;
    impl_->active = !impl_->empty;
}

bool ParticleSystem::isActive() const { return impl_->active; }
int ParticleSystem::getParticleCount() const { return static_cast<int>(impl_->particles.size()); }
bool ParticleSystem::isEmpty() const { return impl_->empty; }
const ParticleConfig& ParticleSystem::getConfig() const { return impl_->cfg(); }

// Relative positions are in the emitter's space; free ones are carried into the parent's space by
// the transform saved at birth.
std::vector<Vec2> ParticleSystem::getParticlePositions() const {
    std::vector<Vec2> out;
    out.reserve(impl_->particles.size());
    for (const Particle& p : impl_->particles)
        out.push_back(impl_->cfg().relative ? p.pos : p.birth.apply(p.pos));
    return out;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Also needed by a reused system, whose update was unscheduled when it was retired.
    scheduleUpdate();
}

// The living are advanced before new ones are born, because spawn has already moved the newborn
// for their share of the frame.
void ParticleSystem::update(float dt) {
    Impl& m = *impl_;
    // Written as !(dt > 0) so that NaN is refused along with zero and negative steps.
    if (m.empty || !(dt > 0) || !std::isfinite(dt)) return;

    // Age and move the living.
    auto dead = std::remove_if(m.particles.begin(), m.particles.end(), [&](Particle& p) {
        p.age += dt;
        // Expired particles are dropped before being moved. The survivors keep their order, and
        // with it their drawing order.
        if (p.age >= p.life) return true;
        m.advance(p, dt);
        return false;
    });
    m.particles.erase(dead, m.particles.end());

    const ParticleConfig& c = m.cfg();
    if (!m.active) {
        // A one-shot burst that ran its course and whose last particle is gone: nothing
        // can see it any more. It leaves the tree and waits for the next effect of its file.
        if (m.particles.empty() && c.duration >= 0 && m.elapsed > 0 && m.elapsed >= c.duration && getParent()) {
            // self keeps the object alive when removeFromParent drops the tree's reference, since
            // this method is still running on it. It is null if no shared_ptr owns the system, and
            // then nothing is retired.
            if (auto self = std::static_pointer_cast<ParticleSystem>(weak_from_this().lock())) {
                removeFromParent();
                unscheduleUpdate();
                // A parked system holds on to neither its picture nor its particle memory;
                // create() fetches and reserves both again.
                m.texture.reset();
                m.particles.shrink_to_fit();
                Engine::get().particles().retire(std::move(self));
            }
        }
        return;
    }
    // Only the part of this frame inside the duration emits.
    double emitDt = dt;
    // With duration 1, elapsed 0.95 and dt 0.1, just 0.05 seconds emit. This must come before
    // elapsed is advanced. A negative duration has no end, so the whole frame counts.
    if (c.duration >= 0) emitDt = std::clamp(static_cast<double>(c.duration) - m.elapsed, 0.0,
                                             static_cast<double>(dt));
    m.elapsed += dt;
    if (c.emissionRate > 0) {
        const double every = 1.0 / c.emissionRate;
        const std::size_t cap = static_cast<std::size_t>(c.maxParticles);
        m.emitCounter += emitDt;
        // The counter falls on each pass, so the loop ends even when spawn adds nothing because
        // the particle would already be dead.
        while (m.emitCounter >= every && m.particles.size() < cap) {
            m.emitCounter -= every;
            // What is left in the counter is the time since this birth. At 20 a second, a counter
            // of 0.13 gives ages 0.08 and 0.03. dt - emitDt adds the part of the frame after the
            // duration ended.
            m.spawn(*this, static_cast<float>(m.emitCounter + (dt - emitDt)));
        }
        // While full, no backlog builds up.
        if (m.particles.size() >= cap) m.emitCounter = std::min(m.emitCounter, every);
    }
    // Emission ends in this frame, but the retirement test stands above, so the node leaves the
    // tree in a later update at the earliest.
    if (c.duration >= 0 && m.elapsed >= c.duration) m.active = false;
}

void ParticleSystem::draw(DrawList& out, const Affine& world) {
    const Impl& m = *impl_;
    if (m.empty || m.particles.empty()) return;
    const ParticleConfig& c = m.cfg();

    // Free particles live in the parent's space: undo this node's own transform.
    Affine parentWorld;
    // world already contains this node's transform, and each free particle brings its own from
    // birth; leaving both in would apply the node's movement twice.
    if (!c.relative) {
        Affine local = nodeToParentTransform();
        // A node scaled to zero has no inverse. The parent's transform is then asked for directly,
        // so particles born earlier keep their place.
        float det = local.a * local.d - local.b * local.c;
        if (std::fabs(det) > 1e-12f)
            parentWorld = world * local.inverse();
        else if (getParent())
            parentWorld = getParent()->nodeToWorldTransform();
    }

    // The picture must have arrived before its width and height are read below.
    if (m.texture && m.texture->pending) Engine::get().textures().wait(*m.texture);
    const Texture& tex = m.texture ? *m.texture : builtInDot();
    const float w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
    // At least 1, so an empty picture does not cause a division by zero.
    const float side = std::max(1.0f, std::max(w, h));
    const Blend blend = c.additive ? Blend::Additive : Blend::Alpha;
    const float nodeAlpha = static_cast<float>(getOpacity()) / 255.0f;

    for (const Particle& p : m.particles) {
        float t = p.life > 0 ? clamp01(p.age / p.life) : 1.0f;
        float size = p.size0 + (p.size1 - p.size0) * t;
        // This form also skips a size that is NaN.
        if (!(size > 0)) continue;
        float col[4];
        for (int i = 0; i < 4; ++i) col[i] = clamp01(p.c0[i] + (p.c1[i] - p.c0[i]) * t);
        // Particle alpha and node opacity multiply: alpha 0.5 on a node at opacity 128 gives 64.
        int opacity = static_cast<int>(std::lround(col[3] * 255.0f * nodeAlpha));
        if (opacity <= 0) continue;
        float rot = degToRad(p.rot0 + (p.rot1 - p.rot0) * t);

        // Picture centred on the particle, longer side scaled to its size, turned clockwise.
        float s = size / side, cs = std::cos(rot) * s, sn = std::sin(rot) * s;
        Affine q;
        q.a = cs;
        // The minus sign stands on b because y points up: at 90 degrees the picture's x axis
        // points down, which is a clockwise turn.
        q.b = -sn;
        q.c = sn;
        q.d = cs;
        // Takes away half of the turned and scaled picture, so its centre lands on pos and not its
        // corner.
        q.tx = p.pos.x - (q.a * w + q.c * h) * 0.5f;
        q.ty = p.pos.y - (q.b * w + q.d * h) * 0.5f;

        // Read from right to left: picture to emitter space, then for free particles through the
        // birth transform to the parent's space, then to the world.
        Affine m2 = c.relative ? world * q : parentWorld * p.birth * q;
        auto channel = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
        pushPicture(out, tex, m2, std::min(opacity, 255), blend, channel(col[0]), channel(col[1]),
                    channel(col[2]));
    }
}

}  // namespace fw
