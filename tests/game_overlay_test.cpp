// `Hand_Indication`: the hand's sequences and their cycle lengths, the rings and
// the particle bursts, on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/particles.h"
#include "game/app/layout.h"
#include "game/overlay/Hand_Indication.h"

namespace {

using namespace frostwick;
// Runs the overlay alone, on a bare scene without the app delegate, and samples its sprites at
// chosen moments. An operation starts at once or after its delay, runs a fixed cycle a given
// number of times, and then parks its sprite off the stage with opacity 0; a repeat of -1 goes on
// until the matching hide call. The expected times are sums of delay and cycle parts, so a changed
// duration in the overlay shifts the checks after it. Tests with several cases rebuild everything
// with Restart, which also sets the clock back.
constexpr double kFrame = fw::Engine::kFrame;

class GameOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        fw::EngineConfig cfg;
        cfg.assetDir = FW_TEST_ASSETS;
        engine_ = std::make_unique<fw::Engine>(cfg);
        engine_->director().setOpenGLView(std::make_unique<fw::View>("Frostwick", cfg.screen));
        // Sets the coordinate space that the points and touches below are given in; without the
        // app delegate nothing else here does it.
        engine_->director().getOpenGLView()->setDesignResolutionSize(768, 1024, fw::FitPolicy::ExactFit);
        auto scene = fw::Scene::create();
        layer_ = scene->add(fw::Layer::create());
        // The scene tree owns the overlay and the layer; layer_ and hnd_ are plain pointers into
        // it, and Restart replaces both.
        hnd_ = layer_->add(Hand_Indication::create(), 100);
        engine_->director().runWithScene(scene);
    }
    void TearDown() override {
        engine_->director().shutdown();
        engine_.reset();
    }
    // A fresh engine and overlay.
    void Restart() {
        TearDown();
        SetUp();
    }
    // Runs the clock to `t` seconds after the test started.
    void At(double t) { engine_->advance(t - engine_->time()); }
    fw::Sprite* Hand() { return hnd_->Hand_Sprite; }
    bool Parked(fw::Node* n) { return n->getPosition() == kParked; }
    std::vector<std::string> Sounds() {
        std::vector<std::string> out;
        for (auto& s : engine_->audio().sounds()) out.push_back(s.name);
        return out;
    }

    std::unique_ptr<fw::Engine> engine_;
    fw::Layer* layer_ = nullptr;
    Hand_Indication* hnd_ = nullptr;
};

const fw::Vec2 kFrom{100, 200}, kTo{500, 600}, kVia{300, 800};

// Within about one frame of a slide.
void Expect_Near(fw::Vec2 got, fw::Vec2 want, float tol = 12.0f) {
    // Checked per axis. The fastest slide, from kFrom to kVia, covers 600 units of y in 1 s, which
    // is 10 per frame at 60 frames a second, so 12 allows one frame of lag.
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

TEST_F(GameOverlay, BuildShowsNothingAndTakesNoTouches) {
    EXPECT_EQ(Hand()->getFile(), "Hand_Indication.png");
    EXPECT_EQ(Hand()->getAnchorPoint(), fw::Vec2(0.3f, 1.0f));
    EXPECT_EQ(Hand()->getScaleX(), 0.0f);
    // The two rings differ on purpose in this check: the first is built at full scale and the
    // second at 0, which decides where their first growth starts.
    EXPECT_EQ(hnd_->Round_Sprite_1->getScaleX(), 1.0f);
    EXPECT_EQ(hnd_->Round_Sprite_2->getScaleX(), 0.0f);
    for (fw::Sprite* s : {Hand(), hnd_->Round_Sprite_1, hnd_->Round_Sprite_2}) {
        EXPECT_TRUE(Parked(s)) << s->getName();
        EXPECT_EQ(s->getOpacity(), 0) << s->getName();
    }
    EXPECT_EQ(hnd_->Tool_Particle, nullptr);
    EXPECT_EQ(hnd_->Phase_Particle, nullptr);

    // A listener of the scene below still gets a touch anywhere, also where the hand points.
    int began = 0;
    auto l = fw::TouchListener::create();
    // Counts the touch and, as the result is then above 0, also claims it.
    l->onTouchBegan = [&](fw::Touch*, fw::Event*) { return ++began > 0; };
    engine_->events().addListenerWithSceneGraphPriority(l, layer_);
    hnd_->Blink(kFrom, 0, 0, 1, -1);
    engine_->advance(0.5);
    // The anchor is on the top edge of the picture, so a point slightly right of it and below lies
    // on the side the hand covers. The touch must still reach the layer underneath.
    engine_->events().touchDown(0, kFrom + fw::Vec2(5, -5));
    engine_->events().touchUp(0, kFrom + fw::Vec2(5, -5));
    EXPECT_EQ(began, 1);
}

TEST_F(GameOverlay, OneWayMoveSlidesFadesAndRepeatsUntilHidden) {
    // The cycle is a 1 s slide and a 0.5 s fade, and the 0.1 s delay comes only once, before the
    // first. Hence the middle of the slide at 0.6 s, its end at 1.1 s, half opacity at 1.35 s and
    // the next start at 1.6 s.
    hnd_->OneWayMove(kFrom, kTo, 30, 0.1f, 0.8f, -1);
    EXPECT_EQ(Hand()->getPosition(), kFrom);
    EXPECT_FLOAT_EQ(Hand()->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(Hand()->getRotation(), 30.0f);
    EXPECT_EQ(Hand()->getOpacity(), 0);
    At(0.05);
    EXPECT_EQ(Hand()->getOpacity(), 0) << "still waiting";
    At(0.1 + kFrame);
    EXPECT_EQ(Hand()->getOpacity(), 255);
    Expect_Near(Hand()->getPosition(), kFrom);
    At(0.6);
    Expect_Near(Hand()->getPosition(), {300, 400});
    At(1.1);
    Expect_Near(Hand()->getPosition(), kTo, 0.01f);
    At(1.35);
    EXPECT_NEAR(Hand()->getOpacity(), 128, 5);
    Expect_Near(Hand()->getPosition(), kTo, 0.01f);
    At(1.6 + kFrame);  // the second cycle
    EXPECT_EQ(Hand()->getOpacity(), 255);
    Expect_Near(Hand()->getPosition(), kFrom);
    // Six whole cycles and half a slide after the delay, at 9.6 s: an error in the cycle length
    // would have added up by now.
    At(0.1 + 6 * 1.5 + 0.5);  // far on, still cycling
    Expect_Near(Hand()->getPosition(), {300, 400});
    hnd_->HideHand();
    EXPECT_TRUE(Parked(Hand()));
    EXPECT_EQ(Hand()->getOpacity(), 0);
    EXPECT_EQ(Hand()->getNumberOfRunningActions(), 0);
    At(engine_->time() + 3);
    EXPECT_TRUE(Parked(Hand()));
}

struct Cycle_Case {
    const char* name;
    std::function<void(Hand_Indication*, int repeat)> start;
    double cycle;
};

TEST_F(GameOverlay, EachHandOperationHasItsCycleAndParksAfterItsCount) {
    // Each slide takes 1 s and each fade 0.5 s: one way is 1 + 0.5, two way is 1 + 1 without a
    // fade, through three points is 1 + 1 + 0.5, and a blink is 0.5 in and 0.5 out.
    const Cycle_Case cases[] = {
        {"OneWayMove", [](Hand_Indication* h, int n) { h->OneWayMove(kFrom, kTo, 0, 0.2f, 1, n); }, 1.5},
        {"TowWayMove", [](Hand_Indication* h, int n) { h->TowWayMove(kFrom, kTo, 0, 0.2f, 1, n); }, 2.0},
        {"TowMove", [](Hand_Indication* h, int n) { h->TowMove(kFrom, kVia, kTo, 0, 0.2f, 1, n); }, 2.5},
        {"Blink", [](Hand_Indication* h, int n) { h->Blink(kFrom, 0, 0.2f, 1, n); }, 1.0},
    };
    for (const auto& c : cases) {
        for (int repeat : {1, 2}) {
            SCOPED_TRACE(testing::Message() << c.name << " x" << repeat);
            Restart();
            c.start(hnd_, repeat);
            // For example, TowMove run twice ends at 0.2 + 2 * 2.5 = 5.2 s; the hand must still be
            // out at 5.1 s and parked one frame after the end.
            const double end = 0.2 + repeat * c.cycle;
            At(end - 0.1);
            EXPECT_FALSE(Parked(Hand()));
            // Delay, cycles and parking form a single action, so stopping that one is enough to
            // end the operation.
            EXPECT_EQ(Hand()->getNumberOfRunningActions(), 1);
            At(end + kFrame);
            EXPECT_TRUE(Parked(Hand()));
            EXPECT_EQ(Hand()->getOpacity(), 0);
            EXPECT_EQ(Hand()->getNumberOfRunningActions(), 0);
        }
    }
}

TEST_F(GameOverlay, TowWayAndTowMoveFollowTheirPoints) {
    hnd_->TowWayMove(kFrom, kTo, 0, 0, 1, -1);
    At(1.0);
    Expect_Near(Hand()->getPosition(), kTo, 0.01f);
    EXPECT_EQ(Hand()->getOpacity(), 255);
    At(2.0);
    Expect_Near(Hand()->getPosition(), kFrom, 0.01f);
    EXPECT_EQ(Hand()->getOpacity(), 255) << "no fade between two-way cycles";

    // Needed before the next slide: starting a slide does not stop a running one, and both would
    // move the hand.
    hnd_->HideHand();
    const double t0 = engine_->time();
    hnd_->TowMove(kFrom, kVia, kTo, 0, 0, 1, -1);
    At(t0 + 1.0);
    Expect_Near(Hand()->getPosition(), kVia, 0.01f);
    At(t0 + 2.0);
    Expect_Near(Hand()->getPosition(), kTo, 0.01f);
    At(t0 + 2.25);
    EXPECT_NEAR(Hand()->getOpacity(), 128, 5);
    At(t0 + 2.5 + kFrame);
    Expect_Near(Hand()->getPosition(), kFrom);
}

TEST_F(GameOverlay, BlinkReplacesASlideWhileTwoSlidesFight) {
    hnd_->OneWayMove(kFrom, kTo, 0, 0, 1, -1);
    hnd_->OneWayMove(kVia, kTo, 0, 0, 1, -1);
    EXPECT_EQ(Hand()->getNumberOfRunningActions(), 2);

    At(0.5);
    hnd_->Blink(kVia, 0, 0, 1, -1);
    EXPECT_EQ(Hand()->getNumberOfRunningActions(), 1);
    int brightest = 0;
    for (int f = 0; f < 120; ++f) {
        engine_->advance(kFrame);
        // Holds on every frame only if Blink removed both slides, since either would pull the hand
        // away from kVia.
        EXPECT_EQ(Hand()->getPosition(), kVia);
        brightest = std::max(brightest, Hand()->getOpacity());
        // The index starts at 0, so 29 is the thirtieth frame, 0.5 s after the start, and 59 is
        // the sixtieth, at 1 s.
        if (f == 29) {
            EXPECT_EQ(Hand()->getOpacity(), 255);  // 0.5 s in
        }
        if (f == 59) {
            EXPECT_EQ(Hand()->getOpacity(), 0);  // 1 s: out again
        }
    }
    EXPECT_EQ(brightest, 255);
}

TEST_F(GameOverlay, HideHandDuringAFadeThenAFreshStart) {
    hnd_->OneWayMove(kFrom, kTo, 0, 0, 1, -1);
    // Halfway through the fade, which runs from 1.0 to 1.5 s.
    At(1.25);
    ASSERT_GT(Hand()->getOpacity(), 0);
    ASSERT_LT(Hand()->getOpacity(), 255);
    hnd_->HideHand();
    EXPECT_EQ(Hand()->getOpacity(), 0);
    EXPECT_TRUE(Parked(Hand()));
    // Past 1.5 s, when the next cycle would have brought the hand back had its action survived.
    At(2.0);
    EXPECT_TRUE(Parked(Hand()));

    hnd_->OneWayMove(kVia, kFrom, 0, 0, 1, -1);
    EXPECT_EQ(Hand()->getPosition(), kVia);
    At(2.0 + kFrame);
    EXPECT_EQ(Hand()->getOpacity(), 255);
    Expect_Near(Hand()->getPosition(), kVia);
    EXPECT_EQ(Hand()->getNumberOfRunningActions(), 1);
}

TEST_F(GameOverlay, RingsPulseAndHide) {
    hnd_->Round1Indi1(kFrom, 0.2f, -1);
    hnd_->Round1Indi2(kTo, 0, 1);
    EXPECT_EQ(hnd_->Round_Sprite_1->getPosition(), kFrom);
    EXPECT_EQ(hnd_->Round_Sprite_2->getPosition(), kTo);
    At(0.1);
    EXPECT_EQ(hnd_->Round_Sprite_2->getOpacity(), 255);
    EXPECT_EQ(hnd_->Round_Sprite_1->getOpacity(), 0);
    At(0.3);
    EXPECT_EQ(hnd_->Round_Sprite_1->getOpacity(), 255);
    EXPECT_FLOAT_EQ(hnd_->Round_Sprite_1->getScaleX(), 1.0f) << "ring 1 grows from its build scale";
    // With no delay this ring is opaque by 0.1 s and grows until 0.5 s, so at 0.3 s it is halfway
    // from 0 to 1.1, at 0.55. Ring 1 runs 0.2 s behind and is only starting to grow.
    EXPECT_NEAR(hnd_->Round_Sprite_2->getScaleX(), 1.1f * 0.5f, 0.03f) << "ring 2 grows from 0";
    At(0.7);
    EXPECT_FLOAT_EQ(hnd_->Round_Sprite_1->getScaleX(), 1.1f);
    At(1.1);
    EXPECT_FLOAT_EQ(hnd_->Round_Sprite_1->getScaleX(), 0.9f);
    EXPECT_TRUE(Parked(hnd_->Round_Sprite_2)) << "one cycle: 0.1 + 0.8 s";
    EXPECT_EQ(hnd_->Round_Sprite_2->getOpacity(), 0);

    hnd_->HideRound1();
    EXPECT_TRUE(Parked(hnd_->Round_Sprite_1));
    EXPECT_EQ(hnd_->Round_Sprite_1->getOpacity(), 0);
    EXPECT_EQ(hnd_->Round_Sprite_1->getNumberOfRunningActions(), 0);
    // An endless pulse hidden at once must not come back: by 2.0 s it would have gone through
    // several cycles.
    hnd_->Round1Indi2(kVia, 0, -1);
    hnd_->HideRound2();
    At(2.0);
    EXPECT_TRUE(Parked(hnd_->Round_Sprite_2));
}

struct Burst_Case {
    bool phase;
    const char* file;
    std::vector<std::string> sounds;
};

TEST_F(GameOverlay, ParticleBurstsWithOrWithoutTheChime) {
    const Burst_Case cases[] = {{false, "MV_ToolCompleteParticle.plist", {"tool_particle.mp3"}},
                                {true, "PhaseCompleteParticle.plist", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new overlay for each kind, so that the pointer of the other kind is still null when it
        // is checked below.
        Restart();
        for (float delay : {0.0f, 0.5f}) {
            const size_t before = engine_->audio().sounds().size();
            const double t0 = engine_->time();
            hnd_->Particle(kTo, delay, c.phase);
            fw::ParticleSystem* p = c.phase ? hnd_->Phase_Particle : hnd_->Tool_Particle;
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(c.phase ? hnd_->Tool_Particle : hnd_->Phase_Particle, nullptr);
            EXPECT_EQ(p->getFile(), c.file);
            EXPECT_EQ(p->getPosition(), kTo);
            EXPECT_FLOAT_EQ(p->getScaleX(), 1.0f);
            EXPECT_EQ(p->getParent(), hnd_);
            // Even with a delay of 0 the burst does not start within the call but on a following
            // frame, together with its chime.
            EXPECT_FALSE(p->isActive());
            if (delay > 0) {
                At(t0 + delay - 0.1);
                EXPECT_FALSE(p->isActive());
                EXPECT_EQ(engine_->audio().sounds().size(), before);
            }
            At(t0 + delay + kFrame);
            EXPECT_TRUE(p->isActive());
            std::vector<std::string> played;
            for (size_t i = before; i < engine_->audio().sounds().size(); ++i)
                played.push_back(engine_->audio().sounds()[i].name);
            EXPECT_EQ(played, c.sounds);
        }
        // The earlier effect stays a child of the overlay.
        int effects = 0;
        // The cast leaves out the hand and ring sprites. The pointer follows the newer burst,
        // while the one started with delay 0 is still a child, which gives two.
        for (auto& child : hnd_->getChildren()) effects += dynamic_cast<fw::ParticleSystem*>(child.get()) != nullptr;
        EXPECT_EQ(effects, 2);
    }
}

}  // namespace
