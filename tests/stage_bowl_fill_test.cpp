// The mold-filling stage `Bowl_Fill_View` on the virtual clock: its layout, the
// drag of the bowl (misses slide back and can be retried), the pour into the
// three molds with its timings and sounds, the hand-over to the oven, leaving by
// the back button and key while dragging and while pouring, and the tall display.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/overlay/Hand_Indication.h"
#include "game/stages/Bowl_Fill_View.h"
#include "stage_fixture.h"
#include "stage_plays.h"

namespace {

using namespace frostwick;
using namespace fwtest::bowl_fill;
using fwtest::Expect_At;

// Keeps plays and stop-alls in order, with the clock, which the front does not record.
class Recording_Audio : public fw::AudioBackend {
public:
    struct Entry {
        double t;
        std::string what;
    };
    explicit Recording_Audio(std::vector<Entry>* out) : out_(out) {}
    int playEffect(const std::string& path, bool, float, float, float) override {
        out_->push_back({fw::Engine::get().time(), "play " + path.substr(path.find_last_of('/') + 1)});
        return 1;
    }
    void stopAllEffects() override { out_->push_back({fw::Engine::get().time(), "stop all"}); }

private:
    std::vector<Entry>* out_;
};

class StageBowlFill : public fwtest::StageTest, public Plays {
protected:
    StageBowlFill() : Plays(this) {}
    void SetUp() override { Build(false); }
    void Build(bool tall) {
        if (engine_) TearDown();
        audio_log_.clear();
        bfv_ = Start<Bowl_Fill_View>(tall ? fwtest::kTall : fw::Size{768, 1024},
                                     std::make_unique<Recording_Audio>(&audio_log_));
        ASSERT_NE(bfv_, nullptr);
    }

    using StageTest::At;
    // Runs the clock to `t` seconds after the clock read `from`.
    void At(double t, double from) { engine_->advance(t - (engine_->time() - from)); }
    int Count_Sound(const std::string& name, size_t mark = 0) {
        int n = 0;
        for (const auto& s : Sounds_From(mark)) n += s == name;
        return n;
    }
    fw::Sprite* Hand() { return hnd_BFV->Hand_Sprite; }
    bool Hand_Hidden() {
        return Hand()->getOpacity() == 0 && Hand()->getPosition() == kParked &&
               Hand()->getNumberOfRunningActions() == 0;
    }

    std::vector<Recording_Audio::Entry> audio_log_;
    Bowl_Fill_View* bfv_ = nullptr;
};

// ---------------------------------------------------------------- build

TEST_F(StageBowlFill, BuildsTheBowlAndThreeEmptyMoldsInPlace) {
    auto* b = bfv_;
    const fw::Vec2 bowl_mid{150, 110}, mold_mid{130, 80};
    struct Row {
        fw::Sprite* node;
        const char* name;
        const char* picture;
        fw::Node* parent;
        fw::Vec2 pos;
        float scale_x, scale_y;
        int z;
        bool visible;
    };
    const Row rows[] = {
        {b->BG_Sprite, "BG_Sprite", "BFV_BG.png", b, {384, 512}, 1, 1, 0, true},
        {b->Star_Bowl, "Star_Bowl", "PA_Star_Bowl_Back.png", b, kBowl, 1, 1, 5, true},
        {b->Star_Liquid, "Star_Liquid", "PA_Star_Bowl_Liquid.png", b->Star_Bowl, bowl_mid, 1, 1, 0, true},
        {b->Star_Front, "Star_Front", "PA_Star_Bowl.png", b->Star_Bowl, bowl_mid, 1, 1, 0, true},
        {b->Star_Shadow, "Star_Shadow", "PA_Star_Bowl_Shadow.png", b->Star_Bowl, bowl_mid, 1, 1, -1, true},
        {b->Mold_Sprite[0], "Mold_Sprite[0]", "PA_Mold_1.png", b, kMold0, 1, 1, 0, true},
        {b->Mold_Sprite[1], "Mold_Sprite[1]", "PA_Mold_2.png", b, kMold1, 1, 1, 0, true},
        {b->Mold_Sprite[2], "Mold_Sprite[2]", "PA_Mold_3.png", b, kMold2, 1, 1, 0, true},
        {b->Pour_Stream[0], "Pour_Stream[0]", "PA_Star_Bowl_Animation_1.png", b, {203, 679}, 1, 1, 5, false},
        {b->Pour_Stream[1], "Pour_Stream[1]", "PA_Star_Bowl_Animation_1.png", b, {207, 457}, 1, 1, 5, false},
        {b->Pour_Stream[2], "Pour_Stream[2]", "PA_Star_Bowl_Animation_1.png", b, {537, 462}, 1, 1, 5, false},
        {b->Back_Button, "Back_Button", "Btn_Next.png", b, kBack, -1, 1, 10, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.node, nullptr);
        EXPECT_EQ(r.node->getName(), r.name);
        EXPECT_EQ(r.node->getFile(), r.picture);
        EXPECT_EQ(r.node->getParent(), r.parent);
        EXPECT_EQ(r.node->getPosition(), r.pos);
        EXPECT_EQ(r.node->getScaleX(), r.scale_x);
        EXPECT_EQ(r.node->getScaleY(), r.scale_y);
        EXPECT_EQ(r.node->getLocalZOrder(), r.z);
        EXPECT_EQ(r.node->isVisible(), r.visible);
        EXPECT_EQ(r.node->getAnchorPoint(), fw::Vec2(0.5f, 0.5f));
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i + 1), idx = "[" + std::to_string(i) + "]";
        struct Child {
            fw::Sprite* node;
            std::string name, picture;
            float scale;
            int z;
        };
        const Child kids[] = {{b->Mold_Liquid[i], "Mold_Liquid" + idx, "PA_Mod_Liquid_" + n + ".png", 0, 0},
                              {b->Mold_Front[i], "Mold_Front" + idx, "PA_Mod_Front_" + n + ".png", 1, 0},
                              {b->Mold_Shadow[i], "Mold_Shadow" + idx, "PA_Mod_Shadow_" + n + ".png", 1, -1}};
        for (const auto& k : kids) {
            ASSERT_NE(k.node, nullptr);
            EXPECT_EQ(k.node->getName(), k.name);
            EXPECT_EQ(k.node->getFile(), k.picture);
            EXPECT_EQ(k.node->getParent(), b->Mold_Sprite[i]);
            EXPECT_EQ(k.node->getPosition(), mold_mid);
            EXPECT_EQ(k.node->getScaleX(), k.scale);
            EXPECT_EQ(k.node->getScaleY(), k.scale);
            EXPECT_EQ(k.node->getLocalZOrder(), k.z);
        }
        // Shadow behind, then the batter, the rim over it.
        std::vector<fw::Node*> order = b->Mold_Sprite[i]->sortedChildren();
        EXPECT_EQ(order, (std::vector<fw::Node*>{b->Mold_Shadow[i], b->Mold_Liquid[i], b->Mold_Front[i]}));
    }
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(b->Mold_Sprite[i], nullptr);
        EXPECT_EQ(b->Mold_Liquid[i], nullptr);
        EXPECT_EQ(b->Mold_Front[i], nullptr);
        EXPECT_EQ(b->Mold_Shadow[i], nullptr);
        EXPECT_EQ(b->Pour_Stream[i], nullptr);
    }
    EXPECT_EQ(b->Star_Bowl->sortedChildren(),
              (std::vector<fw::Node*>{b->Star_Shadow, b->Star_Liquid, b->Star_Front}));
    EXPECT_EQ(b->Star_Bowl->getOpacity(), Bowl_Fill_View::kReady);
    EXPECT_FALSE(b->Is_Dragging);

    // The overlay on top; the streams drawn over the bowl, the bowl over the molds.
    ASSERT_NE(hnd_BFV, nullptr);
    EXPECT_EQ(hnd_BFV->getParent(), b);
    EXPECT_EQ(hnd_BFV->getLocalZOrder(), 100);
    std::vector<fw::Node*> top = b->sortedChildren();
    auto place = [&](fw::Node* n) { return std::find(top.begin(), top.end(), n) - top.begin(); };
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(place(b->Mold_Sprite[i]), place(b->Star_Bowl));
        EXPECT_GT(place(b->Pour_Stream[i]), place(b->Star_Bowl));
    }
    EXPECT_EQ(top.back(), hnd_BFV);
}

TEST_F(StageBowlFill, StreamsAnimateHiddenAndTheHandShowsBowlToFirstMold) {
    EXPECT_EQ(Hand()->getPosition(), kBowl);
    EXPECT_FLOAT_EQ(Hand()->getScaleX(), 0.8f);
    EXPECT_EQ(Hand()->getRotation(), 0.0f);
    At(0.55);
    Expect_At(Hand(), kBowl + (kMold0 - kBowl) * 0.55f, 1.0f);
    EXPECT_EQ(Hand()->getOpacity(), 255);
    At(1.6);  // second cycle: back at the bowl and sliding again
    Expect_At(Hand(), kBowl + (kMold0 - kBowl) * 0.1f, 1.0f);

    // The streams flip between their two frames every 0.1 s, for ever, even while hidden.
    engine_->advance(20.0);
    const double t = engine_->time() - built_;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(bfv_->Pour_Stream[i]->isVisible());
        EXPECT_EQ(bfv_->Pour_Stream[i]->getNumberOfRunningActions(), 1);
    }
    At(t + 0.05);
    const std::string now = bfv_->Pour_Stream[0]->getFile();
    At(t + 0.15);
    EXPECT_NE(bfv_->Pour_Stream[0]->getFile(), now);
    EXPECT_TRUE(now == "PA_Star_Bowl_Animation_1.png" || now == "PA_Star_Bowl_Animation_2.png") << now;
}

TEST_F(StageBowlFill, TouchWaitsOneSecondAndTheBackKeyTwo) {
    EXPECT_FALSE(Touch_On());
    At(0.9);
    Drag(kBowl, kMold0, kMoves, false);  // reaches nothing yet
    EXPECT_FALSE(bfv_->Is_Dragging);
    EXPECT_EQ(bfv_->Star_Bowl->getPosition(), kBowl);
    engine_->events().touchUp(0, W(kMold0));
    At(1.05);
    EXPECT_TRUE(Touch_On());
    EXPECT_FALSE(bfv_->isKeypadEnabled());
    engine_->events().keyReleased(fw::kKeyBack);
    At(1.95);
    EXPECT_EQ(Scene_Name(), "Bowl_Fill_View");
    At(2.05);
    EXPECT_TRUE(bfv_->isKeypadEnabled());
    EXPECT_EQ(engine_->audio().sounds().size(), 0u);
}

// ---------------------------------------------------------------- a whole play

TEST_F(StageBowlFill, OneDropFillsAllThreeMoldsAndHandsOverToTheOven) {
    At(1.1);
    Drag(kBowl, kMold0, kMoves, false);
    // Carried: shadow off, tap, hand gone, the bowl under the finger, no z change.
    EXPECT_TRUE(bfv_->Is_Dragging);
    EXPECT_FALSE(bfv_->Star_Shadow->isVisible());
    EXPECT_TRUE(Hand_Hidden());
    EXPECT_EQ(bfv_->Star_Bowl->getPosition(), kMold0);
    EXPECT_EQ(bfv_->Star_Bowl->getLocalZOrder(), 5);
    EXPECT_EQ(Sounds_From(0), std::vector<std::string>{"tap button.mp3"});

    engine_->events().touchUp(0, W(kMold0));
    const double d = engine_->time();
    EXPECT_EQ(engine_->logger().lines().back().text, "Vec2(POSX*187,POSY*560)");
    EXPECT_FALSE(bfv_->Is_Dragging);
    EXPECT_FALSE(Touch_On());
    EXPECT_EQ(bfv_->Star_Bowl->getOpacity(), Bowl_Fill_View::kUsed);
    EXPECT_FALSE(bfv_->Star_Shadow->isVisible()) << "the shadow stays off once the bowl is used";
    At(0.25, d);
    EXPECT_TRUE(Touch_On());

    // Checkpoints between the steps: bowl place and tilt, streams, batter in the molds and the bowl.
    struct Check {
        double t;
        fw::Vec2 bowl;
        float rot;
        bool stream[3];
        float mold[3];
        float star;
    };
    const fw::Vec2 over0{370, 877}, over1{358, 663}, over2{690, 663};
    const Check checks[] = {
        {0.50, over0, 0, {false, false, false}, {0, 0, 0}, 1},
        {0.75, over0, -22.5f, {false, false, false}, {0, 0, 0}, 1},
        {1.05, over0, -45, {true, false, false}, {0.05f, 0, 0}, 1},
        {1.50, over0, -45, {true, false, false}, {0.5f, 0, 0}, 1},
        {1.95, over0, -45, {true, false, false}, {0.95f, 0, 0}, 1},
        {2.05, over0, -40.5f, {false, false, false}, {1, 0, 0}, 1},
        {3.00, over1, 0, {false, false, false}, {1, 0, 0}, 1},
        {3.55, over1, -45, {false, true, false}, {1, 0.05f, 0}, 0.995f},
        {4.00, over1, -45, {false, true, false}, {1, 0.5f, 0}, 0.95f},
        {4.55, over1, -40.5f, {false, false, false}, {1, 1, 0}, 0.9f},
        {5.50, over2, 0, {false, false, false}, {1, 1, 0}, 0.9f},
        {6.05, over2, -45, {false, false, true}, {1, 1, 0.05f}, 0.895f},
        {6.50, over2, -45, {false, false, true}, {1, 1, 0.5f}, 0.85f},
        {7.05, over2, -40.5f, {false, false, false}, {1, 1, 1}, 0.8f},
        {7.50, over2, 0, {false, false, false}, {1, 1, 1}, 0.8f},
        {8.50, {995, 663}, 0, {false, false, false}, {1, 1, 1}, 0.8f},
        {9.45, {1284.75f, 663}, 0, {false, false, false}, {1, 1, 1}, 0.8f},
    };
    for (const auto& c : checks) {
        At(c.t, d);
        SCOPED_TRACE("at " + std::to_string(c.t) + " s after the drop");
        ASSERT_EQ(Scene_Name(), "Bowl_Fill_View");
        Expect_At(bfv_->Star_Bowl, c.bowl, 1.0f);
        EXPECT_NEAR(bfv_->Star_Bowl->getRotation(), c.rot, 0.6f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bfv_->Pour_Stream[i]->isVisible(), c.stream[i]) << "stream " << i;
            EXPECT_NEAR(bfv_->Mold_Liquid[i]->getScaleX(), c.mold[i], 0.02f) << "mold " << i;
            EXPECT_NEAR(bfv_->Mold_Liquid[i]->getScaleY(), c.mold[i], 0.02f) << "mold " << i;
        }
        EXPECT_NEAR(bfv_->Star_Liquid->getScaleX(), c.star, 0.002f);
    }

    At(9.55, d);
    EXPECT_EQ(Scene_Name(), "Oven_View");
    EXPECT_TRUE(engine_->director().isInTransition());

    // Each pour: "Pour water.mp3" once, not looped, and every effect stopped a second later.
    std::vector<std::string> order;
    std::vector<double> when;
    for (const auto& e : audio_log_) {
        if (e.t < d) continue;
        order.push_back(e.what);
        when.push_back(e.t - d);
    }
    const std::vector<std::string> want = {"play Pour water.mp3", "stop all", "play Pour water.mp3", "stop all",
                                           "play Pour water.mp3", "stop all"};
    ASSERT_EQ(order, want);
    const double at[6] = {1.0, 2.0, 3.5, 4.5, 6.0, 7.0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(when[i], at[i], 1.5 * kFrame) << i;
    for (const auto& s : engine_->audio().sounds()) {
        EXPECT_FALSE(s.loop) << s.name;
        EXPECT_EQ(s.pitch, 1.0f);
        EXPECT_EQ(s.pan, 0.0f);
        EXPECT_EQ(s.gain, 1.0f);
    }
    EXPECT_TRUE(engine_->audio().loopingEffects().empty());
}

// ---------------------------------------------------------------- the drop test

TEST_F(StageBowlFill, OnlyTheFirstMoldsCentreUnderTheBowlCounts) {
    // The bowl is 300 x 220: its box reaches 150 to each side and 110 up and down.
    struct Case {
        const char* what;
        fw::Vec2 drop;
        bool hit;
    };
    const Case cases[] = {
        {"over the second mold", kMold1, false},
        {"over the third mold", kMold2, false},
        {"first mold's centre one unit left of the box", {338, 560}, false},
        {"first mold's centre just inside the left edge", {336, 560}, true},
        {"first mold's centre one unit below the box", {187, 671}, false},
        {"first mold's centre just inside the bottom edge", {187, 669}, true},
        {"far from every mold", {600, 900}, false},
        {"right on the first mold", kMold0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(false);
        At(1.1);
        const size_t mark = Sound_Mark();
        const double d = Drop_Bowl(c.drop);
        EXPECT_FALSE(Touch_On());
        EXPECT_FALSE(bfv_->Is_Dragging);
        if (c.hit) {
            EXPECT_EQ(bfv_->Star_Bowl->getOpacity(), Bowl_Fill_View::kUsed);
            EXPECT_FALSE(bfv_->Star_Shadow->isVisible());
            At(1.05, d);
            EXPECT_TRUE(bfv_->Pour_Stream[0]->isVisible());
            continue;
        }
        // A miss: shadow back at once, a 0.2 s slide home, input back after 0.2 s.
        EXPECT_TRUE(bfv_->Star_Shadow->isVisible());
        EXPECT_EQ(bfv_->Star_Bowl->getOpacity(), Bowl_Fill_View::kReady);
        Tap(kBowl);  // input is off: nothing happens
        EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
        At(0.1, d);
        Expect_At(bfv_->Star_Bowl, c.drop + (kBowl - c.drop) * 0.5f, 1.0f);
        At(0.25, d);
        EXPECT_EQ(bfv_->Star_Bowl->getPosition(), kBowl);
        EXPECT_TRUE(Touch_On());
        EXPECT_TRUE(Hand_Hidden()) << "the hand does not come back after a miss";
        At(3.0, d);
        EXPECT_EQ(Scene_Name(), "Bowl_Fill_View");
        EXPECT_EQ(Count_Sound("Pour water.mp3"), 0);
        // And it can be tried again.
        const double d2 = Drop_Bowl(kMold0);
        EXPECT_EQ(Count_Sound("tap button.mp3", mark), 2);
        EXPECT_EQ(bfv_->Star_Bowl->getOpacity(), Bowl_Fill_View::kUsed);
        At(9.55, d2);
        EXPECT_EQ(Scene_Name(), "Oven_View");
    }
}

TEST_F(StageBowlFill, TheUsedBowlCannotBePickedAgain) {
    At(1.1);
    const double d = Drop_Bowl(kMold0);
    // Presses on the bowl while it travels, while it pours and while it leaves.
    for (double t : {0.3, 1.5, 3.5, 6.5, 8.0}) {
        SCOPED_TRACE(t);
        At(t, d);
        const size_t mark = Sound_Mark();
        const fw::Vec2 at = bfv_->Star_Bowl->getPosition();
        engine_->events().touchDown(0, W(at));
        EXPECT_FALSE(bfv_->Is_Dragging);
        engine_->events().touchMove(0, W({100, 100}));
        EXPECT_NE(bfv_->Star_Bowl->getPosition(), fw::Vec2(100, 100));
        engine_->events().touchUp(0, W({100, 100}));
        EXPECT_TRUE(Touch_On()) << "a release without a carried bowl keeps input on";
        EXPECT_TRUE(Sounds_From(mark).empty());
    }
    // The sequence was not disturbed.
    At(9.45, d);
    EXPECT_EQ(Scene_Name(), "Bowl_Fill_View");
    EXPECT_EQ(Count_Sound("Pour water.mp3"), 3);
    At(9.55, d);
    EXPECT_EQ(Scene_Name(), "Oven_View");
}

// ---------------------------------------------------------------- leaving

TEST_F(StageBowlFill, BackButtonPulsesAndGoesToTheModeSelection) {
    At(1.1);
    const size_t mark = Sound_Mark();
    Tap(kBack);
    EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
    EXPECT_FALSE(Touch_On());
    engine_->advance(0.2);
    EXPECT_NEAR(bfv_->Back_Button->getScaleX(), -0.9f, 0.02f);
    EXPECT_NEAR(bfv_->Back_Button->getScaleY(), 0.9f, 0.02f);
    EXPECT_EQ(Scene_Name(), "Bowl_Fill_View");
    engine_->advance(0.2);
    EXPECT_EQ(Scene_Name(), "Level_Screen");
    EXPECT_TRUE(engine_->director().isInTransition());
}

// Leaving: the pour runs on through the fade (a pour due in it is heard), and
// nothing of the stage goes on once the fade has released it.
TEST_F(StageBowlFill, LeavingWhileDraggingOrPouringEndsTheStage) {
    enum How { Key_While_Dragging, Key_While_Pouring, Button_While_Pouring };
    struct Case {
        const char* what;
        How how;
        double at;     // after the drop, for the pouring cases
        int poured;    // pours heard (due at 1.0, 3.5 and 6.0 s): none after the back press
    };
    const Case cases[] = {
        {"back key while the bowl is carried", Key_While_Dragging, 0, 0},
        {"back key during the first pour", Key_While_Pouring, 1.5, 1},
        {"back key while the bowl leaves", Key_While_Pouring, 8.0, 3},
        {"back button during the second pour", Button_While_Pouring, 3.8, 2},
        {"back button while the bowl travels", Button_While_Pouring, 0.2, 0},  // the first pour is due after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(false);
        At(2.1);
        if (c.how == Key_While_Dragging) {
            Drag(kBowl, kMold0, kMoves, false);
            ASSERT_TRUE(bfv_->Is_Dragging);
            engine_->events().keyReleased(fw::kKeyBack);
            EXPECT_FALSE(Touch_On());
            engine_->events().touchUp(0, W(kMold0));  // lost with input off
        } else {
            const double d = Drop_Bowl(kMold0);
            At(c.at, d);
            if (c.how == Key_While_Pouring) {
                engine_->events().keyReleased(fw::kKeyBack);
            } else {
                Tap(kBack);
                EXPECT_FALSE(Touch_On());
                engine_->advance(0.4);
            }
        }
        EXPECT_EQ(Scene_Name(), "Level_Screen");
        EXPECT_TRUE(engine_->director().isInTransition());
        Finish_Fade();
        EXPECT_EQ(Count_Sound("Pour water.mp3"), c.poured);
        // Nothing of the stage runs on: no more pours, no hand-over, no sound left looping.
        engine_->advance(12.0);
        EXPECT_EQ(Scene_Name(), "Level_Screen");
        EXPECT_EQ(Count_Sound("Pour water.mp3"), c.poured);
        EXPECT_TRUE(engine_->audio().loopingEffects().empty());
    }
}

// Each finger begins on its own: a second finger on the back button during a
// drag presses it, and the bowl stays where the first finger left it.
TEST_F(StageBowlFill, ASecondFingerOnTheBackButtonDuringADragLeaves) {
    At(2.1);
    Drag(kBowl, {400, 700}, kMoves, false);
    const size_t mark = Sound_Mark();
    Tap(kBack, 1);
    EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
    EXPECT_FALSE(Touch_On());
    engine_->events().touchMove(0, W(kMold0));  // input is off: lost
    engine_->events().touchUp(0, W(kMold0));
    engine_->advance(0.5);
    EXPECT_EQ(Scene_Name(), "Level_Screen");
    EXPECT_EQ(bfv_->Star_Bowl->getOpacity(), Bowl_Fill_View::kReady) << "never dropped";
    EXPECT_EQ(bfv_->Star_Bowl->getPosition(), fw::Vec2(400, 700));
}

// ---------------------------------------------------------------- tall display

TEST_F(StageBowlFill, TallDisplaySqueezesTheLayerAndTheDropStillWorks) {
    Build(true);
    EXPECT_EQ(bfv_->getPosition(), fw::Vec2(0, 113));
    EXPECT_FLOAT_EQ(bfv_->getScaleY(), 0.78f);
    EXPECT_FLOAT_EQ(bfv_->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(bfv_->BG_Sprite->getScaleY(), 1.285f);
    EXPECT_FLOAT_EQ(bfv_->BG_Sprite->getScaleX(), 1.0f);
    EXPECT_EQ(bfv_->Star_Bowl->getScaleY(), 1.0f) << "only the layer and the background change";
    // The layer squeezes towards its bottom edge, which moves up: the first mold is drawn lower.
    EXPECT_NEAR(W(kMold0).y, 113 + 560 * 0.78f, 0.01f);

    At(1.1);
    // A miss in window units, then a hit, both tested on the boxes as the engine reports them.
    double d = Drop_Bowl(kMold1);
    At(0.25, d);
    EXPECT_EQ(bfv_->Star_Bowl->getPosition(), kBowl);
    EXPECT_EQ(bfv_->Star_Bowl->getOpacity(), Bowl_Fill_View::kReady);
    d = Drop_Bowl(kMold0);
    EXPECT_EQ(engine_->logger().lines().back().text, "Vec2(POSX*187,POSY*560)");
    EXPECT_EQ(bfv_->Star_Bowl->getOpacity(), Bowl_Fill_View::kUsed);
    At(9.55, d);
    EXPECT_EQ(Scene_Name(), "Oven_View");
}

TEST_F(StageBowlFill, TallDisplayBackButtonIsHitWhereItIsDrawn) {
    Build(true);
    At(1.1);
    Tap(kBack);
    engine_->advance(0.45);
    EXPECT_EQ(Scene_Name(), "Level_Screen");
}

}  // namespace
