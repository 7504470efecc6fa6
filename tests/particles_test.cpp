// Particle effects: plist reading, emitter, motion, drawing and bad files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/asset_packs.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/render.h"
#include "engine/texture.h"

namespace fs = std::filesystem;

namespace {

// Runs particle effects from plist text to drawn quads. The fixture gives each test its own
// temporary folder; a test writes plists there, starts an engine whose asset folder it is, and
// creates effects by file name. The engine has to exist first, because creating an effect names
// just the file, while the folder and the seed are in the engine's config. Time then moves in one
// of two ways: by calling update on an effect directly, which needs no scene, or by advancing the
// engine, which ticks effects in the running scene. The checks read particle counts, positions,
// quads and the engine's log.
constexpr float kDt = 1.0f / 60.0f;

// std::to_string writes six decimals, so 2.5 becomes 2.500000 and anything under half a millionth
// would become zero. Values in exponent form, such as 1e39, are therefore given as literal text
// where a test needs them.
std::string real(double v) { return "<real>" + std::to_string(v) + "</real>"; }
std::string integer(int v) { return "<integer>" + std::to_string(v) + "</integer>"; }

using Keys = std::vector<std::pair<std::string, std::string>>;

// Joins the pairs in the order given. Each value goes in as it stands, so the caller supplies its
// element, by real(), integer() or a literal string, and nothing is escaped. That lets a test put
// a word or "inf" where a number belongs.
std::string plistOf(const Keys& keys) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [k, v] : keys) s += "    <key>" + k + "</key>\n    " + v + "\n";
    return s + "</dict>\n</plist>\n";
}

class Particles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep folders apart when several test
        // processes run at the same time.
        dir_ = fs::temp_directory_path() /
               ("fw_particles_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code, a folder that cannot be removed does not throw out of the teardown
        // and so cannot fail a test that passed.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be read right after. Writing a name again replaces its contents, which the tests of
    // reading once depend on.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
    }

    fw::EngineConfig config(std::uint32_t seed = 1) const {
        fw::EngineConfig cfg;
        cfg.assetDir = dir_.string();
        cfg.seed = seed;
        return cfg;
    }

    // Steps the effect by hand in whole frames. Rounding matters: 1 / kDt in floats may fall just
    // short of 60, and plain truncation would then lose a frame.
    static void tick(fw::ParticleSystem& ps, float seconds) {
        int frames = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) ps.update(kDt);
    }

    // Log lines that start with `prefix`.
    static std::vector<std::string> linesStarting(fw::Engine& e, const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& l : e.logger().lines())
            if (l.text.rfind(prefix, 0) == 0) out.push_back(l.text);
        return out;
    }

    fs::path dir_;
};

// The values come as real, integer and string elements, and a number in a string is read even with
// spaces around it. Keys left out must show their defaults, and a key the reader does not use must
// not be logged.
TEST_F(Particles, ValidPlistIsReadWithItsValuesAndDefaults) {
    write("fx.plist", plistOf({
                          {"textureFileName", "<string>spark.png</string>"},
                          {"configName", "<string>ignored key</string>"},
                          {"maxParticles", integer(42)},
                          {"duration", real(2.5)},
                          {"particleLifespan", real(0.5)},
                          {"angle", integer(270)},  // integers read for real keys
                          {"speed", "<string> 12.5 </string>"},
                          {"gravityx", real(3)},
                          {"gravityy", real(-250)},
                          {"startColorRed", real(0.25)},
                          {"finishColorAlpha", real(0)},
                          {"blendFuncSource", integer(770)},
                          {"blendFuncDestination", integer(1)},
                          {"positionType", integer(1)},
                      }));
    fw::Engine e(config());
    auto ps = fw::ParticleSystem::create("fx.plist");
    ASSERT_NE(ps, nullptr);
    EXPECT_FALSE(ps->isEmpty());
    EXPECT_TRUE(ps->isActive());
    EXPECT_EQ(ps->getFile(), "fx.plist");
    EXPECT_TRUE(linesStarting(e, "Particles").empty());

    const fw::ParticleConfig& c = ps->getConfig();
    EXPECT_EQ(c.textureFileName, "spark.png");
    EXPECT_EQ(c.maxParticles, 42);
    EXPECT_FLOAT_EQ(c.duration, 2.5f);
    EXPECT_FLOAT_EQ(c.life, 0.5f);
    // Here 42 / 0.5 = 84 births a second, the rate at which births make up for deaths with the
    // effect at its cap.
    EXPECT_FLOAT_EQ(c.emissionRate, 84.0f);  // maxParticles / lifespan when absent
    EXPECT_FLOAT_EQ(c.angle, 270.0f);
    EXPECT_FLOAT_EQ(c.speed, 12.5f);
    EXPECT_FLOAT_EQ(c.gravity.x, 3.0f);
    EXPECT_FLOAT_EQ(c.gravity.y, -250.0f);
    EXPECT_FLOAT_EQ(c.startColor[0], 0.25f);
    EXPECT_FLOAT_EQ(c.startColor[1], 1.0f);
    // The finish colour is tracked channel by channel. Alpha is given as 0 and still counts as
    // given, so presence cannot be judged by a value other than zero; red was left out.
    EXPECT_TRUE(c.hasFinishColor[3]);
    EXPECT_FALSE(c.hasFinishColor[0]);
    EXPECT_FLOAT_EQ(c.startSize, 16.0f);
    EXPECT_TRUE(c.additive);
    EXPECT_TRUE(c.relative);

    // A key with a value that is no number keeps its default and says so.
    write("odd.plist", plistOf({{"speed", "<string>fast</string>"}, {"angle", real(10)}}));
    auto odd = fw::ParticleSystem::create("odd.plist");
    // One bad value does not spoil the file: the effect still runs and the good key beside it is
    // used.
    EXPECT_FALSE(odd->isEmpty());
    EXPECT_FLOAT_EQ(odd->getConfig().speed, 0.0f);
    EXPECT_FLOAT_EQ(odd->getConfig().angle, 10.0f);
    // The same engine has read fx.plist before this, so a single line also shows that the valid
    // file added none.
    auto lines = linesStarting(e, "Particles");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("odd.plist"), std::string::npos);
    EXPECT_NE(lines[0].find("speed"), std::string::npos);
}

TEST_F(Particles, DrawsTintedScaledQuadsAtTheEmitter) {
    write("dot.plist", plistOf({
                           {"maxParticles", integer(1)},
                           {"emissionRate", real(100)},
                           {"particleLifespan", real(10)},
                           {"startParticleSize", real(32)},
                           {"startColorRed", real(1)},
                           {"startColorGreen", real(0.5)},
                           {"startColorBlue", real(0)},
                           {"startColorAlpha", real(0.5)},
                           {"rotationStart", real(90)},
                           {"blendFuncDestination", integer(1)},
                       }));
    // Both parent and effect are moved, so the expected centre of (110, 220) is right only if the
    // two offsets, (100, 200) and (10, 20), are added up by the visit.
    fw::Engine e(config());
    auto parent = fw::Node::create();
    parent->setPosition(100, 200);
    auto ps = fw::ParticleSystem::create("dot.plist");
    ps->setPosition(10, 20);
    ps->setOpacity(128);
    parent->addChild(ps);
    // At 100 births a second one frame is due about 1.7 particles; the cap of 1 leaves exactly one
    // to look at.
    ps->update(kDt);
    ASSERT_EQ(ps->getParticleCount(), 1);

    fw::DrawList list;
    parent->visit(list, fw::Affine::identity());
    ASSERT_EQ(list.quads.size(), 1u);
    const fw::DrawQuad& q = list.quads[0];
    EXPECT_EQ(q.blend, fw::Blend::Additive);
    // Picture centred at the emitter in the window: (110, 220), 32 units wide.
    float cx = 0, cy = 0;
    // The mean of the four corners is the centre whatever the rotation, so this check does not
    // depend on the turn tested below.
    for (const auto& v : q.v) {
        cx += v.x / 4;
        cy += v.y / 4;
    }
    EXPECT_NEAR(cx, 110, 1e-3);
    EXPECT_NEAR(cy, 220, 1e-3);
    // Corners 0 and 1 are the two ends of the picture's bottom edge, which has the length of the
    // start size, 32.
    float side = std::hypot(q.v[1].x - q.v[0].x, q.v[1].y - q.v[0].y);
    EXPECT_NEAR(side, 32, 1e-3);
    // Turned 90 degrees clockwise: the picture's bottom edge now points down.
    EXPECT_NEAR(q.v[1].x - q.v[0].x, 0, 1e-3);
    EXPECT_LT(q.v[1].y, q.v[0].y);
    EXPECT_EQ(q.v[0].r, 255);
    // Half of 255 is 127.5, rounded to 128. Red staying at 255 shows that neither alpha nor the
    // node's opacity is multiplied into the colour.
    EXPECT_EQ(q.v[0].g, 128);
    EXPECT_EQ(q.v[0].b, 0);
    // That is 0.5 * 128 = 64; the margin of 1 allows for rounding at either step.
    EXPECT_NEAR(q.v[0].a, 0.5 * 255 * 128 / 255, 1.0);  // colour alpha times node opacity
}

// About 1000 / 60 = 16.7 births a frame fill the cap of 50 within three or four frames, well
// before emission ends at 0.1 s. With a life of 0.5 s, everything born is still there at 0.4 s and
// gone by 0.6 s.
TEST_F(Particles, BurstFillsUpToTheCapThenDiesOut) {
    write("burst.plist", plistOf({
                             {"maxParticles", integer(50)},
                             {"duration", real(0.1)},
                             {"emissionRate", real(1000)},
                             {"particleLifespan", real(0.5)},
                             {"speed", real(100)},
                             {"angleVariance", real(180)},
                         }));
    fw::Engine e(config());
    auto ps = fw::ParticleSystem::create("burst.plist");
    int most = 0;
    for (int i = 0; i < 24; ++i) {  // 0.4 s: nobody has died yet
        ps->update(kDt);
        most = std::max(most, ps->getParticleCount());
        EXPECT_LE(ps->getParticleCount(), 50);
    }
    EXPECT_EQ(most, 50);
    EXPECT_EQ(ps->getParticleCount(), 50);
    EXPECT_FALSE(ps->isActive());  // the duration is over

    // Emission is over, so places freed by deaths must not be filled again: from here the count
    // may stay or fall but not rise.
    int before = ps->getParticleCount();
    for (int i = 0; i < 12; ++i) {  // to 0.6 s: all lives are over, none are born
        ps->update(kDt);
        EXPECT_LE(ps->getParticleCount(), before);
        before = ps->getParticleCount();
    }
    EXPECT_EQ(ps->getParticleCount(), 0);
    tick(*ps, 1.0f);
    EXPECT_EQ(ps->getParticleCount(), 0);
}

TEST_F(Particles, GravityPullsDownAndFreeParticlesStayBehindTheEmitter) {
    // One long-lived particle with no speed of its own leaves gravity as the one thing that moves
    // it. The high rate has it born in the first frame.
    Keys keys = {
        {"maxParticles", integer(1)},
        {"emissionRate", real(1000)},
        {"particleLifespan", real(10)},
        {"speed", real(0)},
        {"gravityy", real(-100)},
    };
    write("free.plist", plistOf(keys));
    // Added after free.plist is written, so the two files differ in this key alone and any
    // difference in behaviour comes from it.
    keys.push_back({"positionType", integer(1)});
    write("relative.plist", plistOf(keys));
    fw::Engine e(config());

    auto free = fw::ParticleSystem::create("free.plist");
    free->setPosition(300, 400);
    free->update(kDt);
    ASSERT_EQ(free->getParticleCount(), 1);
    float lastY = free->getParticlePositions()[0].y;
    for (int i = 0; i < 59; ++i) {
        free->update(kDt);
        float y = free->getParticlePositions()[0].y;
        EXPECT_LT(y, lastY);
        lastY = y;
    }
    // About g t^2 / 2 = 50 units below the birth place after 1 s.
    fw::Vec2 p = free->getParticlePositions()[0];
    EXPECT_NEAR(p.x, 300, 1e-3);
    // Moving in sixty steps is not exact: depending on the order of the velocity and position
    // updates the fall is a little under or over 50, so the margin is 3.
    EXPECT_NEAR(p.y, 400 - 50, 3);

    // Moving a free emitter leaves its particle where it is (gravity aside).
    free->setPosition(0, 0);
    free->update(kDt);
    EXPECT_NEAR(free->getParticlePositions()[0].x, 300, 1e-3);
    // After one second the particle falls at 100 units a second, so the extra frame takes it about
    // 1.7 units further, inside the margin.
    EXPECT_NEAR(free->getParticlePositions()[0].y, p.y, 3);
    fw::DrawList list;
    // The emitter now stands at the origin, so a quad still centred on x = 300 shows that the
    // drawing undoes the emitter's move for a free particle.
    free->draw(list, free->nodeToWorldTransform());
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_NEAR((list.quads[0].v[0].x + list.quads[0].v[2].x) / 2, 300, 1e-3);

    // A relative particle moves with its emitter.
    auto rel = fw::ParticleSystem::create("relative.plist");
    rel->setPosition(300, 400);
    tick(*rel, 1.0f);
    rel->setPosition(0, 0);
    fw::DrawList list2;
    rel->draw(list2, rel->nodeToWorldTransform());
    ASSERT_EQ(list2.quads.size(), 1u);
    EXPECT_NEAR((list2.quads[0].v[0].x + list2.quads[0].v[2].x) / 2, 0, 1e-3);
    // The particle fell about 50 units relative to its emitter, and that offset is now drawn from
    // the emitter's new place at the origin.
    EXPECT_NEAR((list2.quads[0].v[0].y + list2.quads[0].v[2].y) / 2, -50, 3);
}

TEST_F(Particles, RadialPushesOutAndTangentialTurnsCounterClockwise) {
    // Angle 0 points right, so the plain particle travels 50 units along x in a second. The speed
    // is needed in the other two files as well: radial and tangential directions come from the
    // line between emitter and particle, which has no direction at zero length.
    Keys keys = {
        {"maxParticles", integer(1)},
        {"emissionRate", real(1000)},
        {"particleLifespan", real(10)},
        {"angle", real(0)},
        {"speed", real(50)},
    };
    write("plain.plist", plistOf(keys));
    Keys radial = keys;
    radial.push_back({"radialAcceleration", real(100)});
    write("radial.plist", plistOf(radial));
    Keys tangential = keys;
    tangential.push_back({"tangentialAcceleration", real(100)});
    write("tangential.plist", plistOf(tangential));
    fw::Engine e(config());

    auto at = [&](const char* file) {
        auto ps = fw::ParticleSystem::create(file);
        tick(*ps, 1.0f);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // lambda that returns one. If the list were empty, at(0) would throw instead of reading
        // past its end.
        EXPECT_EQ(ps->getParticleCount(), 1);
        return ps->getParticlePositions().at(0);
    };
    fw::Vec2 plain = at("plain.plist"), out = at("radial.plist"), turn = at("tangential.plist");
    EXPECT_NEAR(plain.x, 50, 1.5);
    EXPECT_NEAR(plain.y, 0, 1e-3);
    EXPECT_GT(out.x, plain.x + 40);  // about 50 + 100 / 2
    EXPECT_NEAR(out.y, 0, 1e-3);
    EXPECT_GT(turn.y, 20);           // bends up, away from a straight line to the right
    // Once the particle has risen, the push at right angles to its radius also points partly left,
    // so it ends short of the plain one.
    EXPECT_LT(turn.x, plain.x);
}

TEST_F(Particles, StopLetsParticlesFinishAndResetStartsOver) {
    write("steady.plist", plistOf({
                              {"maxParticles", integer(100)},
                              {"emissionRate", real(10)},
                              {"particleLifespan", real(1)},
                          }));
    fw::Engine e(config());
    auto s = fw::Scene::create();
    e.director().runWithScene(s);
    auto ps = fw::ParticleSystem::create("steady.plist");
    e.advance(1.0);
    EXPECT_EQ(ps->getParticleCount(), 0);  // not in the running scene: no ticks
    s->addChild(ps);
    // Chosen to fall between births: 0.55 s at 10 a second is 5.5, so a small timing error cannot
    // change the count of 5.
    e.advance(0.55);
    EXPECT_EQ(ps->getParticleCount(), 5);

    ps->stopSystem();
    EXPECT_FALSE(ps->isActive());
    // Now at 0.85 s of ticking, with the oldest particle less than its full life of 1 s old.
    e.advance(0.3);
    EXPECT_EQ(ps->getParticleCount(), 5);  // alive, none born
    // At 1.65 s even the particle born at about 0.5 s has run out its life.
    e.advance(0.8);
    EXPECT_EQ(ps->getParticleCount(), 0);
    e.advance(1.0);
    EXPECT_EQ(ps->getParticleCount(), 0);

    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    // The same 5 as after the first start. The half birth left over when the effect was stopped
    // must not be carried into the new run, where it could make a sixth.
    e.advance(0.55);
    EXPECT_EQ(ps->getParticleCount(), 5);
    // Unlike stopSystem, a reset drops the living particles at once instead of letting them
    // finish.
    ps->resetSystem();
    EXPECT_EQ(ps->getParticleCount(), 0);

    // Taken out of the scene it stops ticking.
    e.advance(0.35);
    // 0.35 s at 10 a second is 3.5 births, again kept away from a whole number.
    int n = ps->getParticleCount();
    EXPECT_EQ(n, 3);
    ps->removeFromParent();
    e.advance(2.0);
    // Two seconds is twice a particle's life, so an unchanged count shows that particles outside
    // the scene neither age nor are born.
    EXPECT_EQ(ps->getParticleCount(), n);
}

TEST_F(Particles, BadFilesLogOneLineAndGiveAnEmptyEffect) {
    // The dict is closed by the plist's end tag, so this is not well-formed XML. array.plist below
    // is well-formed but has the wrong root element, and gets a different reason.
    write("broken.plist", "<plist version=\"1.0\"><dict><key>speed</key><real>1</real></plist>");
    write("array.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                         "<real>1</real></array></plist>");
    write("empty.plist", "");
    const std::pair<std::string, std::string> cases[] = {
        {"missing.plist", "file not found"},
        {"broken.plist", "malformed XML"},
        {"array.plist", "not a <dict>"},
        {"empty.plist", "malformed XML"},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        // A new engine for each file starts with a fresh log, so the count of one line below
        // belongs to this file alone.
        fw::Engine e(config());
        auto s = fw::Scene::create();
        e.director().runWithScene(s);
        auto ps = fw::ParticleSystem::create(file);
        ASSERT_NE(ps, nullptr);
        auto lines = linesStarting(e, "Particles");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("'" + file + "'"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
        EXPECT_TRUE(ps->isEmpty());
        EXPECT_FALSE(ps->isActive());

        // An empty effect must accept all that a scene does with a working one: being added,
        // ticked, reset, stepped by a large amount, stopped and drawn. The reset must not make it
        // active, and none of this may log a second line.
        s->addChild(ps);
        e.advance(1.0);
        ps->resetSystem();
        ps->update(0.5f);
        ps->stopSystem();
        EXPECT_EQ(ps->getParticleCount(), 0);
        EXPECT_FALSE(ps->isActive());
        fw::DrawList list;
        e.director().buildDrawList(list);
        // Drawn directly as well, so the result does not depend on whether the walk through the
        // scene would skip an empty effect.
        ps->draw(list, fw::Affine::identity());
        EXPECT_TRUE(list.quads.empty());
        EXPECT_EQ(linesStarting(e, "Particles").size(), 1u);
    }
}

// A one-shot burst leaves the tree once its last particle is gone, and nothing of
// it runs any more; effects that are stopped early, never started or endless stay.
TEST_F(Particles, FinishedBurstsLeaveTheTreeAndAreReused) {
    write("burst.plist", plistOf({{"maxParticles", integer(20)},
                                  {"duration", real(0.2)},
                                  {"emissionRate", real(100)},
                                  {"particleLifespan", real(0.5)}}));
    write("endless.plist", plistOf({{"maxParticles", integer(5)}, {"particleLifespan", real(0.2)}}));
    fw::Engine e(config());
    auto scene = fw::Scene::create();
    e.director().runWithScene(scene);
    // Taken with the scene running but no effect in it yet, as the size the scheduler must return
    // to at the end.
    const std::size_t idle = e.scheduler().size();

    // A burst emits 0.2 * 100 = 20 particles up to 0.2 s, and the last of them dies at about 0.7
    // s. These are plain pointers; the one to the finished burst can still be read after it leaves
    // the tree because the library keeps the effect parked for reuse.
    auto* burst = scene->add(fw::ParticleSystem::create("burst.plist"));
    auto* early = scene->add(fw::ParticleSystem::create("burst.plist"));
    auto* unfired = scene->add(fw::ParticleSystem::create("burst.plist"));
    auto* endless = scene->add(fw::ParticleSystem::create("endless.plist"));
    unfired->stopSystem();
    e.advance(0.1);
    early->stopSystem();
    EXPECT_GT(burst->getParticleCount(), 0);
    // At 0.6 s the particles born after 0.1 s are still alive, though emission ended long before.
    e.advance(0.5);
    EXPECT_EQ(burst->getParent(), scene.get()) << "still has particles";
    // At 0.9 s the last particle is gone. The effect stopped early is empty by now too, but stays
    // in the tree because it did not run its full duration.
    e.advance(0.3);
    EXPECT_EQ(burst->getParent(), nullptr);
    EXPECT_FALSE(burst->isRunning());
    EXPECT_EQ(early->getParent(), scene.get());
    EXPECT_EQ(unfired->getParent(), scene.get());
    EXPECT_EQ(endless->getParent(), scene.get());
    EXPECT_EQ(scene->getChildren().size(), 3u);
    EXPECT_EQ(e.particles().retiredCount(), 1u);

    // Restarted later, the unfired one bursts and goes the same way.
    unfired->resetSystem();
    e.advance(1.0);
    EXPECT_EQ(unfired->getParent(), nullptr);
    EXPECT_EQ(e.particles().retiredCount(), 2u);

    // The next effect of the file is a parked one, as good as new.
    burst->setName("old");
    // Changed while the effect is parked, so that the checks below can tell whether reuse clears
    // the name and position of its last user.
    burst->setPosition(50, 60);
    auto again = fw::ParticleSystem::create("burst.plist");
    // Two effects of this file are parked, and the test does not settle which of them is handed
    // out.
    EXPECT_TRUE(again.get() == burst || again.get() == unfired);
    EXPECT_EQ(again->getName(), "");
    EXPECT_EQ(again->getPosition(), fw::Vec2(0, 0));
    EXPECT_TRUE(again->isActive());
    EXPECT_EQ(again->getParticleCount(), 0);
    EXPECT_EQ(e.particles().retiredCount(), 1u);
    scene->addChild(again);
    e.advance(0.1);
    EXPECT_GT(again->getParticleCount(), 0);

    // A thousand bursts one after another: the tree and the scheduler stay as they were.
    scene->removeChild(early);
    scene->removeChild(endless);
    // Long enough for the reused burst to finish and leave too, so the loop starts with an empty
    // scene.
    e.advance(1.0);
    // One burst starts every 0.25 s and lasts about 0.7 s, so around three overlap. The pool
    // therefore needs just a few effects for the thousand, which the limit of 5 at the end checks.
    for (int i = 0; i < 1000; ++i) {
        scene->addChild(fw::ParticleSystem::create("burst.plist"));
        e.advance(0.25);
    }
    e.advance(1.0);
    EXPECT_EQ(scene->getChildren().size(), 0u);
    EXPECT_EQ(e.scheduler().size(), idle);
    EXPECT_LE(e.particles().retiredCount(), 5u);
}

// Each plist is read once per engine, and a bad one reported once.
TEST_F(Particles, EachFileIsReadOnce) {
    write("spark.plist", plistOf({{"maxParticles", integer(7)}, {"speed", integer(1)}}));
    fw::Engine e(config());
    auto first = fw::ParticleSystem::create("spark.plist");
    // Replaced between the two creations: a second read would show 99 instead of 7.
    write("spark.plist", plistOf({{"maxParticles", integer(99)}}));
    auto second = fw::ParticleSystem::create("spark.plist");
    EXPECT_EQ(second->getConfig().maxParticles, 7);
    // The same address, not just equal values: effects of one file share a single definition, so
    // it must be treated as read-only.
    EXPECT_EQ(&first->getConfig(), &second->getConfig());
    EXPECT_EQ(e.particles().definitionCount(), 1u);

    fw::ParticleSystem::create("missing.plist");
    fw::ParticleSystem::create("missing.plist");
    EXPECT_EQ(linesStarting(e, "Particles: cannot read 'missing.plist'").size(), 1u);
    // A failed read is remembered as a definition as well; that is why the second attempt neither
    // reads nor logs again.
    EXPECT_EQ(e.particles().definitionCount(), 2u);
}

// The packs a test says are still coming; every other file is here.
class Coming_Packs : public fw::AssetPacks {
public:
    fw::PackState state(const std::string& name) override {
        return coming.count(name) ? fw::PackState::Coming : fw::PackState::Here;
    }
    // Names not yet arrived. The test empties the set midway to let the packs come in.
    std::set<std::string> coming;
};

// The play's files are read ahead one a call, in their order, as their packs come and
// where the time given fits a read; a file not in the folder is left to its scene, and
// a file read ahead is not read again when an effect uses it.
TEST_F(Particles, PlayFilesAreReadAheadInOrderAsTheirPacksCome) {
    // All three are in the folder from the start, even while their packs are said to be coming, so
    // the library has to ask the packs and cannot go by the folder.
    for (const char* f : {"first.plist", "second.plist", "third.plist"}) write(f, plistOf({{"maxParticles", integer(5)}}));
    fw::Engine e(config());
    Coming_Packs packs;
    // Handed over as a plain pointer to a local object, so it must be cleared before that object
    // goes out of scope. The loop uses EXPECT, which does not return early, so the clearing below
    // is reached after a failed step too.
    fw::setAssetPacks(&packs);
    fw::ParticleLibrary& lib = e.particles();
    lib.setAheadOrder({"first.plist", "second.plist", "gone.plist", "third.plist"});
    packs.coming = {"second.plist", "third.plist"};
    struct Step {
        const char* what;
        double seconds;
        bool arrives;  // second's and third's pack are here from this step on
        // Definitions held after the step, counted from the start and not per step.
        std::size_t read;
    };
    // Each row is one call. The second file holds up the third while its pack is away, since order
    // is kept. With no time left nothing is read even though the packs have arrived, and passing
    // over the absent file uses up a call of its own, leaving the count at 2.
    const Step steps[] = {
        {"the first, its pack here", 1.0, false, 1},
        {"the second's pack still coming", 1.0, false, 1},
        {"no time left", 0.0, true, 1},
        {"the second", 1.0, true, 2},
        {"not in the folder: passed over", 1.0, true, 2},
        {"the third", 1.0, true, 3},
        {"nothing left", 1.0, true, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.arrives) packs.coming.clear();
        lib.readAhead(s.seconds);
        EXPECT_EQ(lib.definitionCount(), s.read);
    }
    fw::setAssetPacks(nullptr);
    // Changed after it was read ahead, so getting 5 and not 9 shows that creating the effect used
    // the definition already held.
    write("third.plist", plistOf({{"maxParticles", integer(9)}}));
    EXPECT_EQ(fw::ParticleSystem::create("third.plist")->getConfig().maxParticles, 5);
    // Three, not four: a file passed over while reading ahead leaves no definition and no log
    // line, unlike one that an effect asks for and cannot get.
    EXPECT_EQ(lib.definitionCount(), 3u);
    EXPECT_TRUE(linesStarting(e, "Particles: cannot read").empty());
}

// Replays read no file ahead: each is read when a scene first uses it, as always.
TEST_F(Particles, ReplaysReadNothingAhead) {
    write("first.plist", plistOf({{"maxParticles", integer(5)}}));
    fw::Engine e(config());
    // The file exists and is on the list, so a count of 0 afterwards shows that advancing the
    // engine does not read ahead by itself.
    e.particles().setAheadOrder({"first.plist"});
    e.advance(1.0);
    EXPECT_EQ(e.particles().definitionCount(), 0u);
}

// Hand-edited or damaged plists: out-of-range numbers are clamped and non-numbers
// keep the default, each with one line naming the file and the key, once however
// many effects are made; what runs stays bounded and finite.
TEST_F(Particles, HostileValuesAreClampedOrIgnoredWithOneLineEach) {
    struct Case {
        const char* file;
        std::string text;
        std::vector<std::string> lines;  // each logged exactly once, and nothing else
        int maxParticles;
        float angle, startSize, emissionRate;
    };
    // 1e39 is a valid double too large for a float, so it is clamped to 3600; 1e400 overflows a
    // double as well and counts as no number, leaving the default. Where no rate is given it is
    // derived after clamping: a maximum of -5 becomes 0, and the rate must then be exactly 0 even
    // with a bad lifespan. Unreadable text gives the same defaults as a plist without keys, but
    // with a log line.
    const Case cases[] = {
        {"huge.plist",
         plistOf({{"maxParticles", integer(100000)}, {"emissionRate", real(100000)}, {"particleLifespan", real(10)},
                  {"startParticleSize", real(4000)}, {"angle", "<real>1e39</real>"}, {"speed", real(100)}}),
         {"'huge.plist': maxParticles of 100000 is out of range", "'huge.plist': emissionRate of 100000",
          "'huge.plist': startParticleSize of 4000", "'huge.plist': angle of 1e+39"},
         fw::ParticleConfig::kMaxParticles, 3600, 256, 10000},
        {"below.plist",
         plistOf({{"maxParticles", integer(-5)}, {"particleLifespan", real(-1)}, {"startColorRed", real(7)}}),
         {"'below.plist': maxParticles of -5", "'below.plist': particleLifespan of -1", "'below.plist': startColorRed of 7"},
         0, 90, 16, 0},
        {"nonfinite.plist",
         plistOf({{"angle", "<real>inf</real>"}, {"speed", "<real>nan</real>"}, {"startParticleSize", "<real>1e400</real>"},
                  {"maxParticles", "<string>lots</string>"}}),
         {"'nonfinite.plist': angle has a value that is not a number", "'nonfinite.plist': speed has a value",
          "'nonfinite.plist': startParticleSize has a value", "'nonfinite.plist': maxParticles has a value"},
         100, 90, 16, 100},
        {"nokeys.plist", plistOf({}), {}, 100, 90, 16, 100},
        {"text.plist", "not a plist at all", {"Particles: cannot read 'text.plist'"}, 100, 90, 16, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, c.text);
        fw::Engine e(config());
        auto scene = fw::Scene::create();
        e.director().runWithScene(scene);
        // Three effects from one file: their lines must still appear once each, because the values
        // are checked when the file is read and not for each effect.
        for (int i = 0; i < 3; ++i) {
            auto* ps = scene->add(fw::ParticleSystem::create(c.file));
            ps->setPosition(384, 512);
            const fw::ParticleConfig& cfg = ps->getConfig();
            EXPECT_EQ(cfg.maxParticles, c.maxParticles);
            EXPECT_EQ(cfg.angle, c.angle);
            EXPECT_EQ(cfg.startSize, c.startSize);
            EXPECT_EQ(cfg.emissionRate, c.emissionRate);
        }
        e.advance(2.0);
        fw::DrawList list;
        e.director().buildDrawList(list);
        EXPECT_LE(list.quads.size(), 3u * fw::ParticleConfig::kMaxParticles);
        for (const auto& q : list.quads)
            for (const auto& v : q.v) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        const auto logged = linesStarting(e, "Particles");
        // The equal total together with one match for each expected text rules out both repeats
        // and unexpected lines.
        EXPECT_EQ(logged.size(), c.lines.size());
        for (const std::string& want : c.lines) {
            int n = 0;
            for (const auto& l : logged) n += l.find(want) != std::string::npos;
            EXPECT_EQ(n, 1) << want;
        }
    }
}

TEST_F(Particles, SameSeedRepeatsThePositions) {
    write("spray.plist", plistOf({
                             {"maxParticles", integer(30)},
                             {"emissionRate", real(40)},
                             {"particleLifespan", real(0.8)},
                             {"particleLifespanVariance", real(0.3)},
                             {"angleVariance", real(90)},
                             {"speed", real(120)},
                             {"speedVariance", real(40)},
                             {"gravityy", real(-200)},
                             {"sourcePositionVariancex", real(20)},
                             {"radialAcceleration", real(10)},
                             {"tangentialAcceleration", real(30)},
                         }));
    // Each run builds its own engine, so the random source starts again from the seed and nothing
    // carries over from the run before.
    auto run = [&](std::uint32_t seed) {
        fw::Engine e(config(seed));
        auto ps = fw::ParticleSystem::create("spray.plist");
        ps->setPosition(384, 512);
        tick(*ps, 1.5f);
        return ps->getParticlePositions();
    };
    auto a = run(7), b = run(7), c = run(8);
    // The steady count is near the cap of 30, so this guards against comparing lists that are
    // empty or almost so.
    ASSERT_GT(a.size(), 10u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compared exactly, not within a margin: the same seed must repeat each position to the
        // last bit.
        EXPECT_EQ(a[i].x, b[i].x) << i;
        EXPECT_EQ(a[i].y, b[i].y) << i;
    }
    // Variance really draws from the seeded source.
    bool differs = a.size() != c.size();
    // The varied lifespans can give the two seeds different counts. The loop is skipped in that
    // case, which also keeps c[i] within range.
    for (std::size_t i = 0; !differs && i < a.size(); ++i) differs = a[i] != c[i];
    EXPECT_TRUE(differs);
    // And spreads the particles out.
    bool spread = false;
    for (std::size_t i = 1; i < a.size(); ++i) spread = spread || std::fabs(a[i].x - a[0].x) > 1;
    EXPECT_TRUE(spread);
}

}  // namespace
