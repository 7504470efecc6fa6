// The baking stage `Oven_View` on the virtual clock: its layout, loading three
// molds (misses snap back), the bake, switching off and the hand-over, the back
// button and key in every phase, and the tall-display fit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/overlay/Hand_Indication.h"
#include "game/stages/Oven_View.h"
#include "png_files.h"
#include "stage_fixture.h"
#include "stage_plays.h"

namespace {

using namespace frostwick;
using namespace fwtest::oven;
using fwtest::Expect_At;

// Keeps the order of plays and stop-alls, which the front does not record.
class Recording_Audio : public fw::AudioBackend {
public:
    // The backend writes into a vector it does not own, so the vector has to outlive it; the
    // fixture passes its own `backend_log_`.
    explicit Recording_Audio(std::vector<std::string>* out) : out_(out) {}
    // Keeps just the file name. For a path without a slash `find_last_of` gives npos, and npos + 1
    // wraps to 0, so the whole path is kept. Each play gets the same handle, 1, because these
    // tests compare the order of calls and not the handles.
    int playEffect(const std::string& path, bool, float, float, float) override {
        out_->push_back("play " + path.substr(path.find_last_of('/') + 1));
        return 1;
    }
    void stopAllEffects() override { out_->push_back("stop all"); }

private:
    std::vector<std::string>* out_;
};

// `SetUp` builds the stage on the normal 768 x 1024 display, and a test may call `Build` again for
// a fresh stage or the tall one. The `Plays` base adds the moves for loading molds and works on
// this same fixture object, so both share one engine and one clock.
class StageOven : public fwtest::StageTest, public Plays {
protected:
    // `Plays` merely stores a reference here. `StageTest` is the first base and is therefore
    // already constructed.
    StageOven() : Plays(this) {}
    void SetUp() override { Build(false); }
    // The `ASSERT_NE` at the end returns from `Build` alone. A calling test carries on after a
    // failed build, with `ov_` null.
    void Build(bool tall) {
        // A rebuild ends the running engine before the log is cleared, so whatever the old stage
        // logs while going down does not reach the new log.
        if (engine_) TearDown();
        backend_log_.clear();
        ov_ = Start<Oven_View>(tall ? fwtest::kTall : fw::Size{768, 1024},
                               std::make_unique<Recording_Audio>(&backend_log_));
        ASSERT_NE(ov_, nullptr);
    }

    // Read through `hnd_OV` on each call and not kept in the fixture, so it follows a rebuild.
    fw::Sprite* Hand() { return hnd_OV->Hand_Sprite; }
    // The hand is blinking on the switch (it is visible at some moment of a cycle).
    bool Hand_Blinks_On_Switch() {
        // Visibility is left out because a blinking hand may be hidden at the moment of the check.
        // The point is the switch seen in the layer: it sits at (615, 721) in an oven picture
        // centred on (330, 496), drawn at scale 0.8 around (463, 647). So x = 463 + 285 * 0.8 =
        // 691 and y = 647 + 225 * 0.8 = 827.
        return Hand()->getPosition() == fw::Vec2(691, 827) && Hand()->getNumberOfRunningActions() > 0;
    }

    std::vector<std::string> backend_log_;
    Oven_View* ov_ = nullptr;
};

// ---------------------------------------------------------------- build

TEST_F(StageOven, BuildsTheOvenWithEveryPartInPlace) {
    EXPECT_EQ(Scene_Name(), "Oven_View");
    ASSERT_NE(hnd_OV, nullptr);
    EXPECT_EQ(hnd_OV->getParent(), ov_);
    EXPECT_EQ(hnd_OV->getLocalZOrder(), 100);
    EXPECT_EQ(hnd_OV->getName(), "hnd_OV");

    // One row per sprite. `pos` is in the parent's coordinates, so the parts of the oven use
    // unscaled picture points and the others use layer points.
    struct Part {
        fw::Sprite* sprite;
        const char* name;
        const char* file;
        fw::Node* parent;
        fw::Vec2 pos;
        float scale;
        bool visible;
    };
    const fw::Vec2 mid{330, 496};  // the centre of the oven picture
    const fw::Vec2 mold_mid{130, 80};
    const Part parts[] = {
        {ov_->BG_Sprite, "BG_Sprite", "BFV_BG.png", ov_, {384, 512}, 1, true},
        {ov_->Oven_Sprite, "Oven_Sprite", "OV_Oven.png", ov_, {463, 647}, 0.8f, true},
        {ov_->Oven_Mold[0], "Oven_Mold[0]", "PA_Mold_3.png", ov_->Oven_Sprite, {334, 421}, 1, false},
        {ov_->Oven_Mold[1], "Oven_Mold[1]", "PA_Mold_3.png", ov_->Oven_Sprite, {338, 515}, 0.9f, false},
        {ov_->Oven_Mold[2], "Oven_Mold[2]", "PA_Mold_3.png", ov_->Oven_Sprite, {343, 622}, 0.8f, false},
        {ov_->Oven_Frame_2, "Oven_Frame_2", "OV_Frame_2.png", ov_->Oven_Sprite, mid, 1, true},
        {ov_->Oven_Frame_1, "Oven_Frame_1", "OV_Frame_1.png", ov_->Oven_Sprite, mid, 1, true},
        {ov_->Switch_Sprite, "Switch_Sprite", "OV_Off.png", ov_->Oven_Sprite, {615, 721}, 1, true},
        {ov_->Door_Sprite, "Door_Sprite", "OV_Open.png", ov_->Oven_Sprite, mid, 1, true},
        {ov_->Oven_Light[0], "Oven_Light[0]", "OV_Light_1_1.png", ov_->Oven_Sprite, {620, 448}, 1, true},
        {ov_->Oven_Light[1], "Oven_Light[1]", "OV_Light_2_1.png", ov_->Oven_Sprite, {620, 403}, 1, true},
        {ov_->Oven_Light[2], "Oven_Light[2]", "OV_Light_3_1.png", ov_->Oven_Sprite, {620, 360}, 1, true},
        {ov_->Drag_Mold, "Drag_Mold", "PA_Mold_3.png", ov_, {120, 412}, 1, true},
        {ov_->Drag_Liquid, "Drag_Liquid", "PA_Mod_Liquid_3.png", ov_->Drag_Mold, mold_mid, 1, true},
        {ov_->Drag_Front, "Drag_Front", "PA_Mod_Front_3.png", ov_->Drag_Mold, mold_mid, 1, true},
        {ov_->Back_Button, "Back_Button", "Btn_Next.png", ov_, {66, 947}, -1, true},
    };
    for (const auto& p : parts) {
        // Stops the test at a missing sprite, since the checks below dereference it.
        ASSERT_NE(p.sprite, nullptr) << p.name;
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.sprite->getName(), p.name);
        EXPECT_EQ(p.sprite->getFile(), p.file);
        EXPECT_EQ(p.sprite->getParent(), p.parent);
        Expect_At(p.sprite, p.pos, 0.001f);
        EXPECT_FLOAT_EQ(p.sprite->getScaleX(), p.scale);
        // A negative `scale` in the table means mirrored left to right: the back button's -1
        // expects a scale of -1 across and +1 upwards.
        EXPECT_FLOAT_EQ(p.sprite->getScaleY(), std::abs(p.scale));
        EXPECT_EQ(p.sprite->isVisible(), p.visible);
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ov_->Oven_Liquid[i]->getParent(), ov_->Oven_Mold[i]);
        EXPECT_EQ(ov_->Oven_Front[i]->getParent(), ov_->Oven_Mold[i]);
        EXPECT_EQ(ov_->Oven_Liquid[i]->getFile(), "PA_Mod_Liquid_3.png");
        EXPECT_EQ(ov_->Oven_Front[i]->getFile(), "PA_Mod_Front_3.png");
        EXPECT_EQ(ov_->Oven_Liquid[i]->getName(), "Oven_Liquid[" + std::to_string(i) + "]");
        Expect_At(ov_->Oven_Liquid[i], mold_mid, 0.001f);
        Expect_At(ov_->Oven_Front[i], mold_mid, 0.001f);
    }
    // Markers: the mold waits, the switch is inert.
    EXPECT_EQ(ov_->Drag_Mold->getOpacity(), 255);
    // The stage keeps its state in the sprites. The mold's tag counts the molds already in the
    // oven. Its opacity tells the phase: 255 waiting, 254 carried or sliding back after a miss,
    // 253 dropped in and refilling. The steps of one are hardly visible but decide what a touch
    // does.
    EXPECT_EQ(ov_->Drag_Mold->getTag(), 0);
    // The switch uses opacity the same way: 254 ignores taps, 255 can be switched on, 253 has
    // finished baking and can be switched off.
    EXPECT_EQ(ov_->Switch_Sprite->getOpacity(), 254);

    // Drawing order inside the oven: shelves between the molds, door and lights on top.
    std::vector<fw::Node*> want = {ov_->Oven_Mold[0],      ov_->Oven_Frame_2,  ov_->Oven_Mold[1], ov_->Oven_Frame_1,
                                   ov_->Oven_Mold[2],      ov_->Switch_Sprite, ov_->Door_Sprite,  ov_->Oven_Light[0],
                                   ov_->Oven_Light[1],     ov_->Oven_Light[2]};
    EXPECT_EQ(ov_->Oven_Sprite->sortedChildren(), want);
    std::vector<fw::Node*> scene_order = ov_->sortedChildren();
    std::vector<fw::Node*> scene_want = {ov_->BG_Sprite, ov_->Oven_Sprite, ov_->Drag_Mold, ov_->Back_Button, hnd_OV};
    // The back button (order 10) and the hand (order 100) come last, so they are drawn over the
    // oven and the carried mold.
    EXPECT_EQ(scene_order, scene_want);
    EXPECT_EQ(ov_->Back_Button->getLocalZOrder(), 10);
    EXPECT_EQ(ov_->getPosition(), fw::Vec2(0, 0));
    EXPECT_EQ(ov_->getScaleY(), 1.0f);
}

TEST_F(StageOven, InputWakesUpAndTheHandShowsTheWayToTheOven) {
    // Nothing reaches the stage in the first second, and no back key for two.
    EXPECT_FALSE(Touch_On());
    EXPECT_FALSE(ov_->isKeypadEnabled());
    At(0.05);
    EXPECT_EQ(Hand()->getOpacity(), 0);
    At(0.12);
    EXPECT_EQ(Hand()->getOpacity(), 255);
    Expect_At(Hand(), kMold_Rest, 8);
    EXPECT_FLOAT_EQ(Hand()->getScaleX(), 0.8f);
    At(0.6);
    // Halfway between the waiting mold and the oven: (120 + 463) / 2 = 291.5 and (412 + 647) / 2 =
    // 529.5.
    Expect_At(Hand(), (kMold_Rest + kOven) * 0.5f, 8);
    At(0.8);
    // The mark notes how many sounds have been played so far; `Sounds_From` then returns the later
    // ones, so earlier sounds cannot disturb the check.
    size_t mark = Sound_Mark();
    Drag(kMold_Rest, kOven, kMoves);  // begins and ends before the first second is over
    EXPECT_TRUE(Sounds_From(mark).empty());
    EXPECT_EQ(ov_->Drag_Mold->getOpacity(), 255);
    Expect_At(ov_->Drag_Mold, kMold_Rest);
    EXPECT_FALSE(ov_->Oven_Mold[0]->isVisible());

    At(1.01);
    EXPECT_TRUE(Touch_On());
    EXPECT_FALSE(ov_->isKeypadEnabled());
    engine_->events().keyReleased(fw::kKeyBack);
    EXPECT_EQ(Stage<Oven_View>(), ov_) << "the back key waits for two seconds";
    At(1.6);
    Expect_At(Hand(), kMold_Rest, 12);  // the second cycle
    At(2.01);
    EXPECT_TRUE(ov_->isKeypadEnabled());
}

// ---------------------------------------------------------------- a whole play

TEST_F(StageOven, LoadsThreeMoldsBakesForThreeSecondsAndHandsOver) {
    At(1.1);
    // The first two rounds end with a refill. The third has none and leads straight to the closed
    // door, which is checked after the loop.
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE("mold " + std::to_string(n));
        size_t mark = Sound_Mark();
        // The last argument leaves the finger down, so the carried state can be checked before the
        // mold is dropped.
        Drag(kMold_Rest, {300, 500}, kMoves, false);
        EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
        EXPECT_EQ(ov_->Drag_Mold->getOpacity(), 254);
        EXPECT_EQ(Hand()->getPosition(), kParked);
        EXPECT_EQ(Hand()->getNumberOfRunningActions(), 0);
        Expect_At(ov_->Drag_Mold, {300, 500});  // its centre under the finger
        // The layer point can go in unconverted because on this display the layer sits at (0, 0)
        // with scale 1.
        engine_->events().touchMove(0, kOven);
        engine_->events().touchUp(0, kOven);
        // The drop turns touch off at once; by 0.22 s it is on again, although the refill is still
        // running.
        EXPECT_FALSE(Touch_On());
        EXPECT_EQ(ov_->Drag_Mold->getTag(), n + 1);
        EXPECT_EQ(ov_->Drag_Mold->getOpacity(), 253);
        // The shelves fill in index order: after the second drop (n = 1) molds 0 and 1 are shown
        // and mold 2 is still hidden.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ov_->Oven_Mold[i]->isVisible(), i <= n) << i;
        if (n < 2) {
            // Out of sight at once, 1 s later it slides back in for 1 s.
            const double drop = engine_->time();
            // Goes to a time counted from the drop and not from the last step, so the samples do
            // not drift: `at(0.97)` after `at(0.22)` advances by 0.75 s.
            auto at = [&](double t) { engine_->advance(drop + t - engine_->time()); };
            at(kFrame);
            Expect_At(ov_->Drag_Mold, {-500, 412});
            EXPECT_EQ(ov_->Door_Sprite->getFile(), "OV_Open.png");
            EXPECT_EQ(ov_->Switch_Sprite->getOpacity(), 254);
            at(0.22);
            EXPECT_TRUE(Touch_On());
            at(0.97);
            Expect_At(ov_->Drag_Mold, {-500, 412});
            at(1.5);
            // Half of the way from -500 to 120 is -190. The slide covers 620 units in 1 s, so a
            // tolerance of 12 allows for about 0.02 s.
            Expect_At(ov_->Drag_Mold, {-190, 412}, 12);
            EXPECT_EQ(ov_->Drag_Mold->getOpacity(), 253);
            at(1.97);
            // Still marked as refilling just before the slide ends, so the mold cannot be picked
            // up on its way in.
            EXPECT_EQ(ov_->Drag_Mold->getOpacity(), 253);
            at(2.02);
            Expect_At(ov_->Drag_Mold, kMold_Rest, 0.001f);
            EXPECT_EQ(ov_->Drag_Mold->getOpacity(), 255);
        }
    }
    // Ready to bake: door closed, the waiting mold gone, the hand on the switch.
    EXPECT_EQ(ov_->Door_Sprite->getFile(), "OV_Close_1.png");
    EXPECT_EQ(ov_->Drag_Mold->getPosition(), kParked);
    EXPECT_EQ(ov_->Switch_Sprite->getOpacity(), 255);
    EXPECT_EQ(ov_->Switch_Sprite->getFile(), "OV_Off.png");
    // Lets the short touch lock after the drop run out before the hand and the switch are checked.
    engine_->advance(0.25);
    EXPECT_TRUE(Hand_Blinks_On_Switch());
    EXPECT_TRUE(Touch_On());

    // Switch on: the bake.
    size_t mark = Sound_Mark();
    // The switch acts when the finger goes down: sound, picture and marker are all checked before
    // the finger is lifted.
    engine_->events().touchDown(0, kSwitch);
    // The bake is timed from the touch, so every moment below is counted from `on`.
    const double on = engine_->time();
    EXPECT_EQ(Sounds_From(mark), (std::vector<std::string>{"tap button.mp3", "Mixer run.mp3"}));
    // The tap is played before the bake sound, so the last record is the bake.
    const fw::SoundRecord& bake = engine_->audio().sounds().back();
    EXPECT_FALSE(bake.loop);
    EXPECT_EQ(bake.pitch, 1.0f);
    EXPECT_EQ(bake.pan, 0.0f);
    EXPECT_EQ(bake.gain, 1.0f);
    EXPECT_EQ(ov_->Switch_Sprite->getFile(), "OV_On.png");
    EXPECT_EQ(ov_->Switch_Sprite->getOpacity(), 254);
    EXPECT_EQ(Hand()->getPosition(), kParked);
    engine_->events().touchUp(0, kSwitch);

    struct Moment {
        double t;
        const char* lights[3];
        const char* door;
    };
    // Samples just before and just after each change of second. In second k light k shows its "_2"
    // picture while the other two show "_1", and the door shows "OV_Close_k": at 1.03 s that is
    // light 2 and "OV_Close_2.png".
    const Moment moments[] = {
        {0.02, {"OV_Light_1_2.png", "OV_Light_2_1.png", "OV_Light_3_1.png"}, "OV_Close_1.png"},
        {0.97, {"OV_Light_1_2.png", "OV_Light_2_1.png", "OV_Light_3_1.png"}, "OV_Close_1.png"},
        {1.03, {"OV_Light_1_1.png", "OV_Light_2_2.png", "OV_Light_3_1.png"}, "OV_Close_2.png"},
        {1.97, {"OV_Light_1_1.png", "OV_Light_2_2.png", "OV_Light_3_1.png"}, "OV_Close_2.png"},
        {2.03, {"OV_Light_1_1.png", "OV_Light_2_1.png", "OV_Light_3_2.png"}, "OV_Close_3.png"},
        {2.97, {"OV_Light_1_1.png", "OV_Light_2_1.png", "OV_Light_3_2.png"}, "OV_Close_3.png"},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.t);
        engine_->advance(on + m.t - engine_->time());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ov_->Oven_Light[i]->getFile(), m.lights[i]) << i;
        EXPECT_EQ(ov_->Door_Sprite->getFile(), m.door);
        // The liquid keeps its raw picture right up to the end of the bake and does not change
        // step by step like the door.
        EXPECT_EQ(ov_->Oven_Liquid[0]->getFile(), "PA_Mod_Liquid_3.png");
        EXPECT_EQ(ov_->Switch_Sprite->getOpacity(), 254);
    }
    // Tapping the switch while it bakes does nothing.
    mark = Sound_Mark();
    Tap(kSwitch);
    EXPECT_TRUE(Sounds_From(mark).empty());

    engine_->advance(on + 3.02 - engine_->time());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ov_->Oven_Liquid[i]->getFile(), "PA_Mod_Burn_Liquid_3.png") << i;
        // The third light goes out as well, so all three are back on their "_1" pictures, while
        // the door keeps its last closed one.
        EXPECT_EQ(ov_->Oven_Light[i]->getFile(), fw::format("OV_Light_%d_1.png", i + 1));
    }
    EXPECT_EQ(ov_->Switch_Sprite->getOpacity(), 253);
    EXPECT_EQ(ov_->Switch_Sprite->getFile(), "OV_On.png");
    EXPECT_EQ(ov_->Door_Sprite->getFile(), "OV_Close_3.png");
    EXPECT_TRUE(Hand_Blinks_On_Switch());
    EXPECT_TRUE(backend_log_.empty() || backend_log_.back() != "stop all") << "the bake sound is not cut here";

    // Switch off: every effect stopped before the tap, the door opens, 2 s later the layering stage.
    engine_->advance(0.5);
    // Empties the log so that the next check sees exactly what switching off causes. The order
    // matters: stopping all effects after the tap had started would cut off the tap itself.
    backend_log_.clear();
    mark = Sound_Mark();
    engine_->events().touchDown(0, kSwitch);
    const double off = engine_->time();
    EXPECT_EQ(backend_log_, (std::vector<std::string>{"stop all", "play tap button.mp3"}));
    EXPECT_EQ(ov_->Switch_Sprite->getFile(), "OV_Off.png");
    EXPECT_EQ(ov_->Switch_Sprite->getOpacity(), 254);
    EXPECT_EQ(ov_->Door_Sprite->getFile(), "OV_Open.png");
    EXPECT_EQ(Hand()->getPosition(), kParked);
    engine_->events().touchUp(0, kSwitch);
    engine_->advance(0.2);
    Tap(kSwitch);  // switched off: nothing more
    // Covers both taps since the mark: the first one switched off, the second left no sound.
    EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});

    // Checks 0.03 s before the 2 s are up and again 0.02 s after, which pins the moment of the
    // hand-over from both sides.
    engine_->advance(off + 1.97 - engine_->time());
    EXPECT_EQ(Stage<Oven_View>(), ov_);
    engine_->advance(0.05);
    EXPECT_EQ(Scene_Name(), "Cake_Arrage");
    EXPECT_TRUE(engine_->director().isInTransition());
    engine_->advance(1.0);
    EXPECT_FALSE(engine_->director().isInTransition());
    engine_->advance(3.0);
    EXPECT_EQ(Scene_Name(), "Cake_Arrage") << "handed over once";
}

// ---------------------------------------------------------------- drops that miss

TEST_F(StageOven, AMoldThatMissesTheOvenSlidesBackAndCanBeDroppedAgain) {
    // Drop points of the mold's centre: the oven's centre must lie in its 260 x 160 box.
    struct Drop {
        fw::Vec2 at;
        bool hit;
    };
    // The oven's centre (463, 647) is in the box when the drop is at most 130 away across and 80
    // up or down, so the edges are x = 333 and 593, y = 567 and 727. The points lie 2 units to
    // either side: 331 is 132 away and misses, 335 is 128 away and hits.
    const Drop drops[] = {
        {{331, 647}, false}, {{335, 647}, true},  {{591, 647}, true},  {{595, 647}, false},
        {{463, 565}, false}, {{463, 569}, true},  {{463, 725}, true},  {{463, 729}, false},
        {{335, 569}, true},  {{595, 729}, false}, {{200, 300}, false}, {{700, 900}, false},
    };
    for (const auto& d : drops) {
        SCOPED_TRACE(::testing::Message() << d.at.x << "," << d.at.y);
        // Each drop gets a fresh stage, because a hit leaves a mold in the oven and would change
        // the next row.
        Build(false);
        At(1.1);
        Drag(kMold_Rest, d.at, kMoves);
        EXPECT_EQ(ov_->Oven_Mold[0]->isVisible(), d.hit);
        EXPECT_EQ(ov_->Drag_Mold->getTag(), d.hit ? 1 : 0);
        EXPECT_EQ(ov_->Drag_Mold->getOpacity(), d.hit ? 253 : 254);
        EXPECT_FALSE(Touch_On());
        // The stage logs each drop point, hit or miss, as its latest line, for example
        // "Vec2(POSX*331,POSY*647)".
        EXPECT_EQ(engine_->logger().lines().back().text,
                  fw::format("Vec2(POSX*%.0f,POSY*%.0f)", double(d.at.x), double(d.at.y)));
        if (d.hit) continue;

        // Slides back in 0.2 s; no touch gets through meanwhile.
        engine_->advance(0.1);
        EXPECT_FALSE(Touch_On());
        // Halfway through the 0.2 s slide: a drop at (200, 300) should then be near (160, 356).
        const fw::Vec2 half = (d.at + kMold_Rest) * 0.5f;
        Expect_At(ov_->Drag_Mold, half, 12);
        engine_->advance(0.12);
        EXPECT_TRUE(Touch_On());
        Expect_At(ov_->Drag_Mold, kMold_Rest, 0.001f);
        EXPECT_EQ(ov_->Drag_Mold->getOpacity(), 255);
        EXPECT_EQ(ov_->Drag_Mold->getTag(), 0);

        // And it goes in at the second try.
        Drag(kMold_Rest, kOven, kMoves);
        EXPECT_TRUE(ov_->Oven_Mold[0]->isVisible());
        EXPECT_EQ(ov_->Drag_Mold->getTag(), 1);
    }
}

// The first half probes the edges of the box with the mold at rest; the second half shows that a
// mold being refilled cannot be picked up, wherever it is.
TEST_F(StageOven, TheMoldIsPickedOnlyFromItsBoxAndOnlyWhenItWaits) {
    At(1.1);
    struct Pick {
        fw::Vec2 at;
        bool picked;
    };
    // The 260 x 160 box around (120, 412).
    const Pick picks[] = {{{120, 412}, true}, {{2, 334}, true},  {{248, 490}, true},
                          {{252, 412}, false}, {{120, 494}, false}, {{120, 330}, false}};
    for (const auto& p : picks) {
        SCOPED_TRACE(::testing::Message() << p.at.x << "," << p.at.y);
        size_t mark = Sound_Mark();
        engine_->events().touchDown(0, p.at);
        EXPECT_EQ(ov_->Drag_Mold->getOpacity(), p.picked ? 254 : 255);
        EXPECT_EQ(Sounds_From(mark).size(), p.picked ? 1u : 0u);
        engine_->events().touchUp(0, p.at);  // released where it was picked: snaps back
        // Longer than the 0.2 s snap back, so each pick starts with the mold at rest again.
        engine_->advance(0.25);
        EXPECT_EQ(ov_->Drag_Mold->getOpacity(), 255);
    }

    // While it refills (2 s), touching it or where it will be does nothing.
    Load_Mold();
    const double drop = engine_->time();
    // Out of sight, sliding but still off the screen, and nearly home: at an even pace x is -500 +
    // 0.2 * 620 = -376 at 1.2 s and about 58 at 1.9 s.
    for (double t : {0.3, 1.2, 1.9}) {
        SCOPED_TRACE(t);
        engine_->advance(drop + t - engine_->time());
        fw::Vec2 where = ov_->Drag_Mold->getPosition();
        size_t mark = Sound_Mark();
        // Touches the mold itself once it is on the screen, otherwise the place where it will come
        // to rest.
        Drag(where.x > 0 ? where : kMold_Rest, kOven, kMoves);
        EXPECT_TRUE(Sounds_From(mark).empty());
        EXPECT_EQ(ov_->Drag_Mold->getTag(), 1);
        EXPECT_FALSE(ov_->Oven_Mold[1]->isVisible());
    }
}

TEST_F(StageOven, TheSwitchDoesNothingUntilThreeMoldsAreIn) {
    At(1.1);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        size_t mark = Sound_Mark();
        Tap(kSwitch);
        engine_->advance(0.1);
        EXPECT_TRUE(Sounds_From(mark).empty());
        EXPECT_EQ(ov_->Switch_Sprite->getFile(), "OV_Off.png");
        EXPECT_EQ(ov_->Switch_Sprite->getOpacity(), 254);
        Load_Mold();
        // Waits out the 2 s refill, so the next round finds a waiting mold.
        engine_->advance(2.05);
    }
    // No fourth mold: nothing waits where the mold used to be.
    size_t mark = Sound_Mark();
    Drag(kMold_Rest, kOven, kMoves);
    EXPECT_TRUE(Sounds_From(mark).empty());
    EXPECT_EQ(ov_->Drag_Mold->getTag(), 3);
    EXPECT_EQ(ov_->Drag_Mold->getPosition(), kParked);
    EXPECT_EQ(ov_->Switch_Sprite->getOpacity(), 255);
}

// ---------------------------------------------------------------- leaving

enum class Phase { Loading, Dragging, Refilling, Ready, Baking, Baked, Opening };

// One way out of one phase: `key` picks the back key over the back button, and `label` goes into
// the test's name and its messages.
struct Leave_Case {
    Phase phase;
    bool key;
    const char* label;
};

// GoogleTest finds this by the argument's type and prints the text in failure messages in place of
// the raw bytes.
void PrintTo(const Leave_Case& c, std::ostream* os) { *os << c.label << (c.key ? " back key" : " back button"); }

// Runs once for each phase and way of leaving; `Go_To` plays the stage up to the phase, and the
// test then leaves it.
class StageOvenLeaving : public StageOven, public ::testing::WithParamInterface<Leave_Case> {
protected:
    // Left empty because `Go_To` does the build; the inherited `SetUp` would build a stage just to
    // throw it away.
    void SetUp() override {}
    void Go_To(Phase p) {
        Build(false);
        At(2.1);  // touch and back key both on
        switch (p) {
            case Phase::Loading: break;
            // The finger stays down, so the stage is left in the middle of a drag.
            case Phase::Dragging: Drag(kMold_Rest, {300, 500}, kMoves, false); break;
            case Phase::Refilling:
                Load_Mold();
                // Half a second into the first second of the refill, so the mold is still out of
                // sight and its slide is yet to come.
                engine_->advance(0.5);
                break;
            case Phase::Ready: Load_Three(); break;
            case Phase::Baking:
                Load_Three();
                Tap(kSwitch);
                // The middle of the 3 s bake, with light and door changes still to come.
                engine_->advance(1.5);
                break;
            case Phase::Baked:
                Load_Three();
                Tap(kSwitch);
                engine_->advance(3.2);
                break;
            case Phase::Opening:
                Load_Three();
                Tap(kSwitch);
                engine_->advance(3.2);
                Tap(kSwitch);
                engine_->advance(1.3);  // NextScen is 0.7 s away
                break;
        }
    }
};

// The key leaves at once, the button after its press animation of up to 0.4 s. Either way touch
// has to go off immediately, so that nothing else on the stage can be started meanwhile.
TEST_P(StageOvenLeaving, LeavesToTheModeSelectionAndNothingOfTheStageRunsOn) {
    const Leave_Case& c = GetParam();
    Go_To(c.phase);
    ASSERT_EQ(Stage<Oven_View>(), ov_);
    size_t mark = Sound_Mark();
    if (c.key) {
        engine_->events().keyReleased(fw::kKeyBack);
        EXPECT_FALSE(Touch_On());
        EXPECT_EQ(Scene_Name(), "Level_Screen");
    } else {
        Tap(kBack);
        EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
        EXPECT_FALSE(Touch_On());
        engine_->advance(0.2);
        // The button shrinks to 0.9 of its size; the minus sign is its mirroring, which the
        // animation has to keep.
        EXPECT_NEAR(ov_->Back_Button->getScaleX(), -0.9f, 0.02f);
        EXPECT_NEAR(ov_->Back_Button->getScaleY(), 0.9f, 0.02f);
        EXPECT_FALSE(Touch_On());
        EXPECT_EQ(Stage<Oven_View>(), ov_);
        engine_->advance(0.2);
        EXPECT_EQ(Scene_Name(), "Level_Screen");
    }
    EXPECT_TRUE(engine_->director().isInTransition());
    EXPECT_TRUE(engine_->audio().loopingEffects().empty());

    // A finger still down lifts into nothing; no timer or sequence of the stage fires later.
    engine_->events().touchMove(0, kOven);
    engine_->events().touchUp(0, kOven);
    size_t after = Sound_Mark();
    // Longer than anything the stage had pending: 1.5 s of refill or of bake, or 0.7 s to the
    // hand-over.
    engine_->advance(4.0);
    EXPECT_EQ(Scene_Name(), "Level_Screen");
    // Looks for the stage's own two sounds by name, so the next screen is free to play others.
    for (const auto& s : Sounds_From(after)) {
        EXPECT_NE(s, "tap button.mp3");
        EXPECT_NE(s, "Mixer run.mp3");
    }
    EXPECT_TRUE(engine_->audio().loopingEffects().empty());
}

// Seven phases with two ways out each, less the button while dragging, make 13 cases.
std::vector<Leave_Case> Leave_Cases() {
    const std::pair<Phase, const char*> phases[] = {
        {Phase::Loading, "Loading"}, {Phase::Dragging, "Dragging"}, {Phase::Refilling, "Refilling"},
        {Phase::Ready, "Ready"},     {Phase::Baking, "Baking"},     {Phase::Baked, "Baked"},
        {Phase::Opening, "Opening"}};
    std::vector<Leave_Case> out;
    for (auto [p, name] : phases) {
        out.push_back({p, true, name});
        // One finger at a time: while the mold is carried the back button cannot be touched.
        if (p != Phase::Dragging) out.push_back({p, false, name});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Phases, StageOvenLeaving, ::testing::ValuesIn(Leave_Cases()),
                         [](const ::testing::TestParamInfo<Leave_Case>& i) {
                             // Gives names such as "Loading_Key". GoogleTest accepts letters,
                             // digits and underscores here, so the text from `PrintTo`, which has
                             // spaces, would not do.
                             return std::string(i.param.label) + (i.param.key ? "_Key" : "_Button");
                         });

// ---------------------------------------------------------------- tall display

TEST_F(StageOven, TallDisplayFitMovesAndSqueezesTheStageAndTheTouchesFollow) {
    Build(true);
    EXPECT_FLOAT_EQ(ov_->getPositionY(), 113.0f);
    EXPECT_FLOAT_EQ(ov_->getScaleY(), 0.78f);
    EXPECT_FLOAT_EQ(ov_->getScaleX(), 1.0f);
    // The background is stretched to undo the squeeze of its layer: 0.78 * 1.285 is about 1.002,
    // so it still has its full height.
    EXPECT_FLOAT_EQ(ov_->BG_Sprite->getScaleY(), 1.285f);

    // The switch's box spans 681..761 in the oven, 795..859 in the layer. Taps just
    // inside and just outside its top and bottom edges, where they are drawn on screen;
    // the molds go in where the player sees the oven.
    struct Band {
        float layer_y;
        bool hit;
    };
    // The edges come from 647 + (681 - 496) * 0.8 = 795 and 647 + (761 - 496) * 0.8 = 859. The
    // points lie 3 units inside and outside them, after one at the centre.
    const Band bands[] = {{827, true}, {856, true}, {862, false}, {798, true}, {792, false}};
    for (const auto& b : bands) {
        SCOPED_TRACE(b.layer_y);
        Build(true);
        Load_Three();
        ASSERT_EQ(ov_->Drag_Mold->getTag(), 3);
        // Without an armed switch the rows that expect a miss would pass for the wrong reason.
        ASSERT_EQ(ov_->Switch_Sprite->getOpacity(), 255);
        size_t mark = Sound_Mark();
        Tap({691, b.layer_y});
        EXPECT_EQ(!Sounds_From(mark).empty(), b.hit);
        EXPECT_EQ(ov_->Switch_Sprite->getFile(), b.hit ? "OV_On.png" : "OV_Off.png");
    }

    // The back button where it is drawn.
    engine_->advance(0.1);
    Tap(kBack);
    engine_->advance(0.45);
    EXPECT_EQ(Scene_Name(), "Level_Screen");
}

// ---------------------------------------------------------------- as the player sees it

// Reads one pixel (x right, y down) of a PNG as 0xRRGGBB.
std::uint32_t Pixel(const std::string& png, int x, int y) {
    // A picture that does not load gives 0xffffffff, which cannot be a real result because a
    // colour fills just the low 24 bits.
    SDL_Surface* raw = fwtest::loadPng(png);
    if (!raw) return 0xffffffffu;
    // RGBA32 fixes the byte order as red, green, blue, alpha on every machine, so the bytes can be
    // read by index whatever format the PNG had.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    // Rows are `pitch` bytes apart, which may be more than width * 4. The point is not checked, so
    // it has to lie inside the picture.
    const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    std::uint32_t rgb = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    SDL_FreeSurface(s);
    return rgb;
}

// Adds up the differences of the three channels, from 0 to 765: 0x102030 and 0x112233 differ by 1
// + 2 + 3 = 6.
int Colour_Distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) d += std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
    return d;
}

// The closed door's window is glass: the loaded molds show through it.
// FW_OVEN_SHOTS=<folder> keeps the frames.
TEST_F(StageOven, TheLoadedMoldsShowThroughTheClosedDoor) {
    const char* keep = std::getenv("FW_OVEN_SHOTS");
    const std::string dir = keep ? keep : ::testing::TempDir();
    auto r = fw::makeSoftwareRenderer(768, 1024);
    fw::DrawList list;
    // Draws the scene as it stands, without moving the clock, and returns the path of the saved
    // picture.
    auto shot = [&](const std::string& name) {
        engine_->director().buildDrawList(list);
        r->render(list);
        std::string path = dir + "/" + name + ".png";
        EXPECT_TRUE(r->savePng(path));
        return path;
    };
    Load_Three();
    EXPECT_EQ(ov_->Door_Sprite->getFile(), "OV_Close_1.png");
    const std::string loaded = shot("oven_ready");
    // No time passes between the two shots, so the hand and everything else stay as they were and
    // the molds make the only difference.
    for (auto* m : ov_->Oven_Mold) m->setVisible(false);
    const std::string empty = shot("oven_ready_without_molds");
    for (auto* m : ov_->Oven_Mold) m->setVisible(true);

    // The middle mold's body: (338, 515) on the oven, about (469, 662) on screen.
    const fw::Vec2 body = ov_->Oven_Sprite->convertToWorldSpace({338, 500});
    // The stage counts y upwards and the PNG downwards, so 650 becomes row 1024 - 650 = 374.
    const int x = int(body.x), y = 1024 - int(body.y);
    EXPECT_GT(Colour_Distance(Pixel(loaded, x, y), Pixel(empty, x, y)), 60);
}

}  // namespace
