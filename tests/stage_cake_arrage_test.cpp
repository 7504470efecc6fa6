// The layering stage on the headless clock: molds tapped, cakes stacked, the pen
// rubbed over each color layer, the pen sound's lock, the hand-over, and leaving
// by the back button or key at any moment.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/particles.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/overlay/Hand_Indication.h"
#include "game/stages/Cake_Arrage.h"
#include "stage_fixture.h"
#include "stage_plays.h"

namespace {

using namespace frostwick;
using namespace fwtest::cake_arrage;
constexpr float kEps = 0.01f;

class CakeArrage : public fwtest::StageTest, public Plays {
protected:
    CakeArrage() : Plays(this) {}
    void Build(bool tall = false) {
        ca_ = Start<Cake_Arrage>(tall ? fwtest::kTall : fw::Size{768, 1024});
        ASSERT_NE(ca_, nullptr);
        alive_ = ca_->shared_from_this();
    }
    // Touches are given in the stage layer's coordinates and sent in window ones.
    // Once the stage is gone the points are sent as they are.
    fw::Node* Touch_Layer() const override { return alive_.expired() ? nullptr : ca_; }

    std::vector<double> Times_Of(const std::string& name, size_t from = 0) {
        std::vector<double> out;
        const auto& s = engine_->audio().sounds();
        for (size_t i = from; i < s.size(); ++i)
            if (s[i].name == name) out.push_back(s[i].t);
        return out;
    }

    Cake_Arrage* ca_ = nullptr;
    std::weak_ptr<fw::Node> alive_;
};

TEST_F(CakeArrage, BuildLaysOutPlateCakesLayersMoldsAndPen) {
    Build();
    EXPECT_EQ(ca_->Mold_Index, 0);
    EXPECT_EQ(ca_->Layer_Index, 0);
    ASSERT_NE(hnd_CA, nullptr);
    EXPECT_EQ(hnd_CA->getParent(), ca_);
    EXPECT_EQ(hnd_CA->getLocalZOrder(), 100);

    struct Row {
        fw::Sprite* sprite;
        const char* name;
        const char* file;
        fw::Vec2 pos;
        float sx, sy;
        int opacity;
    };
    const Row rows[] = {
        {ca_->BG_Sprite, "BG_Sprite", "PA_BG.png", {384, 450}, 1, 1, 255},
        {ca_->Cake_Mandala, "Cake_Mandala", "DV_cake_Mandala.png", {379, 271}, 1, 1, 255},
        {ca_->Cake_Sprite[0], "Cake_Sprite[0]", "CA_Cakae_1.png", {373, 719}, 0.6f, 0.6f, 0},
        {ca_->Cake_Sprite[1], "Cake_Sprite[1]", "CA_Cakae_2.png", {373, 719}, 0.6f, 0.6f, 0},
        {ca_->Cake_Sprite[2], "Cake_Sprite[2]", "CA_Cakae_3.png", {373, 719}, 0.6f, 0.6f, 0},
        {ca_->Color_Layer[0], "Color_Layer[0]", "CA_Cake_Layer_1.png", {379, 373}, 1, 1, 0},
        {ca_->Color_Layer[1], "Color_Layer[1]", "CA_Cake_Layer_2.png", {379, 482}, 1, 1, 0},
        {ca_->Color_Layer[2], "Color_Layer[2]", "CA_Cake_Layer_3.png", {381, 420}, 1, 1, 0},
        {ca_->Mold_Sprite[1], "Mold_Sprite[1]", "PA_Mold_2.png", {1300, 724}, 1, 1, 254},
        {ca_->Mold_Sprite[2], "Mold_Sprite[2]", "PA_Mold_3.png", {1300, 724}, 1, 1, 254},
        {ca_->Pen_Sprite, "Pen_Sprite", "CA_Pen_Move.png", {1300, 605}, 1, 1, 254},
        {ca_->Pen_Tip, "Pen_Tip", "dummy_dot.png", {379, 271}, 1, 1, 255},
        {ca_->Back_Button, "Back_Button", "Btn_Next.png", {66, 947}, -1, 1, 255},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.sprite, nullptr);
        EXPECT_EQ(r.sprite->getParent(), ca_);
        EXPECT_EQ(r.sprite->getName(), r.name);
        EXPECT_EQ(r.sprite->getFile(), r.file);
        EXPECT_NEAR(r.sprite->getPositionX(), r.pos.x, kEps);
        EXPECT_NEAR(r.sprite->getPositionY(), r.pos.y, kEps);
        EXPECT_FLOAT_EQ(r.sprite->getScaleX(), r.sx);
        EXPECT_FLOAT_EQ(r.sprite->getScaleY(), r.sy);
        EXPECT_EQ(r.sprite->getOpacity(), r.opacity);
    }
    EXPECT_EQ(ca_->Back_Button->getLocalZOrder(), 10);
    EXPECT_FALSE(ca_->Pen_Tip->isVisible());
    EXPECT_EQ(ca_->Pen_Sprite->getAnchorPoint(), fw::Vec2(0.6f, 0.6f));
    EXPECT_EQ(ca_->Stack_Pos[0], fw::Vec2(380, 316));
    EXPECT_EQ(ca_->Stack_Pos[1], fw::Vec2(376, 427));
    EXPECT_EQ(ca_->Stack_Pos[2], fw::Vec2(380, 526));
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(ca_->Cake_Sprite[i], nullptr);
        EXPECT_EQ(ca_->Mold_Sprite[i], nullptr);
        EXPECT_EQ(ca_->Stack_Pos[i], fw::Vec2());
    }

    // Mold parts are children centred on their mold, the rim over the cake.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        fw::Size m = ca_->Mold_Sprite[i]->getContentSize();
        for (fw::Sprite* part : {ca_->Mold_Baked[i], ca_->Mold_Front[i]}) {
            EXPECT_EQ(part->getParent(), ca_->Mold_Sprite[i]);
            EXPECT_EQ(part->getPosition(), fw::Vec2(m.width / 2, m.height / 2));
        }
        EXPECT_EQ(ca_->Mold_Baked[i]->getFile(), fw::format("PA_Mod_Burn_Liquid_%d.png", i + 1));
        EXPECT_EQ(ca_->Mold_Front[i]->getFile(), fw::format("PA_Mod_Front_%d.png", i + 1));
        auto order = ca_->Mold_Sprite[i]->sortedChildren();
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(order.back(), ca_->Mold_Front[i]);
    }

    // Back to front: cake 0, layer 0, cake 1, layer 1, cake 2, layer 2, then molds, pen, probe.
    std::vector<fw::Node*> expect = {ca_->BG_Sprite,      ca_->Cake_Mandala,   ca_->Cake_Sprite[0], ca_->Color_Layer[0],
                                     ca_->Cake_Sprite[1], ca_->Color_Layer[1], ca_->Cake_Sprite[2], ca_->Color_Layer[2],
                                     ca_->Mold_Sprite[0], ca_->Mold_Sprite[1], ca_->Mold_Sprite[2], ca_->Pen_Sprite,
                                     ca_->Pen_Tip};
    std::vector<fw::Node*> order;
    for (fw::Node* n : ca_->sortedChildren())
        if (n != hnd_CA && n != ca_->Back_Button) order.push_back(n);
    EXPECT_EQ(order, expect);

    EXPECT_FALSE(Touch_On());
    EXPECT_EQ(hnd_CA->Hand_Sprite->getOpacity(), 0);
}

TEST_F(CakeArrage, FirstMoldArrivesInTwoSecondsWithTheBlinkingHand) {
    Build();
    At(1.0);
    EXPECT_NEAR(ca_->Mold_Sprite[0]->getPositionX(), (1300 + 374) / 2.0f, 1.0f);
    EXPECT_TRUE(Touch_On());
    // Sliding in: a tap does nothing.
    size_t mark = Sound_Mark();
    Tap(ca_->Mold_Sprite[0]->getPosition());
    EXPECT_TRUE(Sounds_From(mark).empty());
    EXPECT_EQ(ca_->Mold_Sprite[0]->getOpacity(), 254);
    EXPECT_EQ(ca_->Cake_Sprite[0]->getOpacity(), 0);

    At(2.0 - 2 * kFrame);
    EXPECT_EQ(ca_->Mold_Sprite[0]->getOpacity(), 254);
    At(2.0 + kFrame);
    EXPECT_EQ(ca_->Mold_Sprite[0]->getPosition(), Cake_Arrage::Mold_Arrival());
    EXPECT_EQ(ca_->Mold_Sprite[0]->getOpacity(), 255);
    EXPECT_EQ(ca_->Mold_Sprite[1]->getPosition(), fw::Vec2(1300, 724)) << "only the first mold comes";
    At(2.5);
    EXPECT_EQ(hnd_CA->Hand_Sprite->getPosition(), Cake_Arrage::Mold_Arrival());
    EXPECT_NEAR(hnd_CA->Hand_Sprite->getOpacity(), 255, 10);
    EXPECT_NEAR(hnd_CA->Hand_Sprite->getScaleX(), 0.8f, kEps);
}

TEST_F(CakeArrage, TappingTheMoldStacksItsCakeAndBringsThePen) {
    Build();
    At(2.5);
    size_t mark = Sound_Mark();
    Tap(Cake_Arrage::Mold_Arrival());
    double tap = engine_->time() - kFrame;
    EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
    EXPECT_EQ(engine_->logger().lines().back().text, "Vec2(POSX*374,POSY*724)");
    EXPECT_EQ(ca_->Mold_Sprite[0]->getOpacity(), 254);
    EXPECT_EQ(ca_->Cake_Sprite[0]->getOpacity(), 255) << "shows at once";
    EXPECT_EQ(hnd_CA->Hand_Sprite->getOpacity(), 0);
    EXPECT_EQ(hnd_CA->Hand_Sprite->getPosition(), kParked);
    // A second tap on the same mold does nothing.
    Tap(Cake_Arrage::Mold_Arrival());
    EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});

    engine_->advance(0.2);
    EXPECT_NEAR(ca_->Mold_Baked[0]->getPositionY(), 80 - 60, kEps);
    engine_->advance(tap + 2.0 - engine_->time());
    EXPECT_EQ(ca_->Cake_Sprite[0]->getPosition(), ca_->Stack_Pos[0]);
    EXPECT_NEAR(ca_->Cake_Sprite[0]->getScaleX(), 0.6f, 0.02f);
    EXPECT_EQ(ca_->Mold_Sprite[0]->getPosition(), Cake_Arrage::Mold_Arrival()) << "waits 2 s";
    engine_->advance(0.5 + kFrame);
    EXPECT_FLOAT_EQ(ca_->Cake_Sprite[0]->getScaleX(), 1.0f);
    ASSERT_NE(hnd_CA->Tool_Particle, nullptr);
    EXPECT_EQ(hnd_CA->Tool_Particle->getPosition(), ca_->Stack_Pos[0]);
    auto chime = Times_Of("tool_particle.mp3", mark);
    ASSERT_EQ(chime.size(), 1u);
    EXPECT_NEAR(chime[0] - tap, 2.5, 2 * kFrame);

    // Pen on its way: still locked, a touch on it picks nothing.
    engine_->advance(tap + 3.9 - engine_->time());
    EXPECT_LT(ca_->Pen_Sprite->getPositionX(), 768);
    Tap(ca_->Pen_Sprite->getPosition());
    EXPECT_FALSE(ca_->Is_Dragging);
    EXPECT_EQ(ca_->Pen_Sprite->getOpacity(), 254);

    engine_->advance(tap + 4.0 + kFrame - engine_->time());
    EXPECT_EQ(ca_->Mold_Sprite[0]->getPosition(), Cake_Arrage::Mold_Exit());
    EXPECT_EQ(ca_->Pen_Sprite->getPosition(), Cake_Arrage::Pen_Rest());
    EXPECT_EQ(ca_->Pen_Sprite->getOpacity(), 255);
    // The hand slides from the pen to where the pen's tip colours the bottom layer.
    EXPECT_EQ(hnd_CA->Hand_Sprite->getOpacity(), 255);
    engine_->advance(1.0 - kFrame);
    EXPECT_EQ(hnd_CA->Hand_Sprite->getPosition(), Pen_Over(Layer_Pos(0)));
}

TEST_F(CakeArrage, RubbingFadesTheLayerInAndReleaseKeepsTheCount) {
    Build();
    At(2.1);
    Place_Cake(0);

    size_t mark = Sound_Mark();
    Down(Cake_Arrage::Pen_Rest());
    EXPECT_TRUE(ca_->Is_Dragging);
    EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
    EXPECT_EQ(hnd_CA->Hand_Sprite->getOpacity(), 0);

    // Off the layer: the pen follows, nothing counts, nothing plays.
    fw::Vec2 away{650, 900};
    Move(away);
    EXPECT_EQ(ca_->Pen_Sprite->getPosition(), away);
    EXPECT_EQ(ca_->Pen_Tip->getPosition(), fw::Vec2(away.x - 70, away.y - 110));
    EXPECT_EQ(ca_->Color_Layer[0]->getOpacity(), 0);
    EXPECT_EQ(Sounds_From(mark).size(), 1u);

    // Over the layer of the bottom cake (not the ones above): one per move event.
    Rub(Layer_Pos(0), 100);
    EXPECT_EQ(ca_->Color_Layer[0]->getOpacity(), 100);
    EXPECT_EQ(ca_->Color_Layer[1]->getOpacity(), 0);
    EXPECT_EQ(ca_->Color_Layer[2]->getOpacity(), 0);

    // Release: the pen goes back, the probe parks, touch off for 0.2 s.
    Up(Pen_Over(Layer_Pos(0)));
    EXPECT_FALSE(ca_->Is_Dragging);
    EXPECT_FALSE(Touch_On());
    EXPECT_EQ(ca_->Pen_Tip->getPosition(), kParked);
    engine_->advance(0.1);
    Down(ca_->Pen_Sprite->getPosition());
    EXPECT_FALSE(ca_->Is_Dragging) << "touch is still off";
    engine_->advance(0.1 + kFrame);
    EXPECT_TRUE(Touch_On());
    EXPECT_EQ(ca_->Pen_Sprite->getPosition(), Cake_Arrage::Pen_Rest());
    EXPECT_EQ(ca_->Color_Layer[0]->getOpacity(), 100);

    // The next drag goes on from 100; 151 more events finish it.
    Down(Cake_Arrage::Pen_Rest());
    ASSERT_TRUE(ca_->Is_Dragging);
    Rub(Layer_Pos(0), 150);
    EXPECT_EQ(ca_->Color_Layer[0]->getOpacity(), 250);
    EXPECT_EQ(ca_->Mold_Index, 0);
    size_t before = Sound_Mark();
    fw::Vec2 last = Pen_Over(Layer_Pos(0));
    Move(last);
    EXPECT_EQ(ca_->Color_Layer[0]->getOpacity(), 255);
    EXPECT_EQ(ca_->Mold_Index, 1);
    EXPECT_EQ(ca_->Layer_Index, 1);
    EXPECT_FALSE(ca_->Is_Dragging);
    EXPECT_EQ(ca_->Pen_Tip->getPosition(), kParked);
    EXPECT_EQ(hnd_CA->Tool_Particle->getPosition(), Layer_Pos(0));
    engine_->advance(kFrame);
    EXPECT_EQ(Times_Of("tool_particle.mp3", before).size(), 1u);

    // The finger keeps moving: the pen no longer follows, the release does nothing.
    fw::Vec2 pen = ca_->Pen_Sprite->getPosition();
    Move({100, 100});
    EXPECT_EQ(ca_->Pen_Sprite->getPosition(), pen);
    Up({100, 100});
    EXPECT_TRUE(Touch_On());
    engine_->advance(0.2 - kFrame);
    EXPECT_EQ(ca_->Pen_Sprite->getPosition(), Cake_Arrage::Pen_Rest());
    EXPECT_EQ(ca_->Pen_Sprite->getOpacity(), 255);
    engine_->advance(1.0);
    EXPECT_EQ(ca_->Pen_Sprite->getPosition(), Cake_Arrage::Pen_Exit());
}

TEST_F(CakeArrage, PenSoundStartsAtMostEveryPointSevenThreeSeconds) {
    Build();
    At(2.1);
    Place_Cake(0);
    Down(Cake_Arrage::Pen_Rest());
    size_t mark = Sound_Mark();
    size_t logs = engine_->logger().lines().size();

    double start = engine_->time();
    Rub(Layer_Pos(0), 100);  // 100 frames of rubbing
    // Pause, then one more stroke well after the lock has run out.
    engine_->advance(2.0);
    double late = engine_->time();
    Rub(Layer_Pos(0), 1);

    auto times = Times_Of("pencil_color.mp3", mark);
    const double expect[] = {start, start + 0.73, start + 1.46, late};
    ASSERT_EQ(times.size(), std::size(expect));
    for (size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(times[k], expect[k], 1.5 * kFrame) << k;
    for (const auto& s : engine_->audio().sounds()) {
        if (s.name == "pencil_color.mp3") {
            EXPECT_FALSE(s.loop);
        }
    }

    std::vector<double> logged;
    const auto& lines = engine_->logger().lines();
    for (size_t k = logs; k < lines.size(); ++k)
        if (lines[k].text == "Sound_Play....") logged.push_back(lines[k].t);
    EXPECT_EQ(logged, times);
}

TEST_F(CakeArrage, CompletePlayStacksThreeCakesAndHandsOver) {
    Build();
    At(2.1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Place_Cake(i);
        EXPECT_EQ(ca_->Pen_Sprite->getOpacity(), 255);
        EXPECT_EQ(hnd_CA->Hand_Sprite->getOpacity(), i == 0 ? 255 : 0) << "the hand shows the pen once";
        EXPECT_EQ(ca_->Cake_Sprite[i]->getPosition(), ca_->Stack_Pos[i]);
        EXPECT_FLOAT_EQ(ca_->Cake_Sprite[i]->getScaleY(), 1.0f);
        Color_Layer(i);
        EXPECT_EQ(ca_->Color_Layer[i]->getOpacity(), 255);
        EXPECT_EQ(ca_->Mold_Index, i + 1);
        EXPECT_EQ(ca_->Layer_Index, i + 1);
        if (i == 2) break;
        // The next mold comes in 2 s, without a hand.
        fw::Sprite* next = ca_->Mold_Sprite[i + 1];
        engine_->advance(1.0);
        EXPECT_EQ(next->getOpacity(), 254);
        Tap(next->getPosition());
        EXPECT_EQ(ca_->Cake_Sprite[i + 1]->getOpacity(), 0);
        engine_->advance(1.0);
        EXPECT_EQ(next->getPosition(), Cake_Arrage::Mold_Arrival());
        EXPECT_EQ(next->getOpacity(), 255);
        EXPECT_EQ(hnd_CA->Hand_Sprite->getOpacity(), 0);
    }
    EXPECT_EQ(ca_->Mold_Index, 3);
    double done = engine_->time();
    // Still here 2 s after the last layer, whatever the finger does.
    Down({384, 300});
    Move({300, 400});
    engine_->advance(2.0 - 2 * kFrame);
    EXPECT_EQ(Scene_Name(), "Cake_Arrage");
    engine_->advance(done + 2.0 + kFrame - engine_->time());
    EXPECT_EQ(Scene_Name(), "Decoration_View");
    EXPECT_TRUE(engine_->director().isInTransition());
    engine_->advance(1.5);
    EXPECT_EQ(Scene_Name(), "Decoration_View");
    EXPECT_TRUE(alive_.expired());
    EXPECT_TRUE(engine_->audio().loopingEffects().empty());
}

// The pen is never locked after its first arrival: taken while it leaves after a
// layer or while it comes back for the next cake, it stays with the finger and
// goes back to its rest place when released, and stays there.
TEST_F(CakeArrage, APenTakenWhileLeavingOrArrivingComesBackToItsRest) {
    struct Case {
        const char* what;
        bool arriving;
    };
    for (const Case c : {Case{"leaving", false}, Case{"arriving", true}}) {
        SCOPED_TRACE(c.what);
        Build();
        At(2.1);
        Place_Cake(0);
        Color_Layer(0);
        if (c.arriving) {
            engine_->advance(2.05);
            Tap(Cake_Arrage::Mold_Arrival());
            engine_->advance(3.9);  // the pen slides in from 3 s to 4 s after the tap
        } else {
            engine_->advance(0.3);  // the pen slides out from 0.2 s to 1.2 s after the layer
        }
        const fw::Vec2 taken = ca_->Pen_Sprite->getPosition();
        ASSERT_LT(taken.x, 768.0f);
        ASSERT_GT(taken.x, Cake_Arrage::Pen_Rest().x);
        Down(taken);
        ASSERT_TRUE(ca_->Is_Dragging);
        Move({500, 850});
        engine_->advance(0.5);
        EXPECT_EQ(ca_->Pen_Sprite->getPosition(), fw::Vec2(500, 850)) << "under the still finger";
        Up({500, 850});
        engine_->advance(0.2 + kFrame);
        EXPECT_EQ(ca_->Pen_Sprite->getPosition(), Cake_Arrage::Pen_Rest());
        engine_->advance(3.0);
        EXPECT_EQ(ca_->Pen_Sprite->getPosition(), Cake_Arrage::Pen_Rest());
        EXPECT_EQ(ca_->Pen_Sprite->getOpacity(), 255);
        EXPECT_EQ(ca_->Pen_Sprite->getNumberOfRunningActions(), 0);
        TearDown();
    }
}

TEST_F(CakeArrage, ATouchOnBothTheMoldAndThePenDoesBoth) {
    Build();
    At(2.1);
    Place_Cake(0);
    Color_Layer(0);
    At(Now() + 2.1);
    ASSERT_EQ(ca_->Mold_Sprite[1]->getOpacity(), 255);
    // The pen happens to lie over the ready mold.
    ca_->Pen_Sprite->setPosition(Cake_Arrage::Mold_Arrival());
    size_t mark = Sound_Mark();
    Down(Cake_Arrage::Mold_Arrival());
    engine_->advance(kFrame);
    EXPECT_EQ(Sounds_From(mark), (std::vector<std::string>{"tap button.mp3", "tap button.mp3"}));
    EXPECT_EQ(ca_->Mold_Sprite[1]->getOpacity(), 254);
    EXPECT_EQ(ca_->Cake_Sprite[1]->getOpacity(), 255);
    EXPECT_TRUE(ca_->Is_Dragging);
}

TEST_F(CakeArrage, TheBackButtonUnderThePenOnlyPicksThePen) {
    Build();
    At(2.1);
    Place_Cake(0);
    ca_->Pen_Sprite->setPosition(ca_->Back_Button->getPosition());
    Down(ca_->Back_Button->getPosition());
    EXPECT_TRUE(ca_->Is_Dragging);
    EXPECT_TRUE(Touch_On());
    engine_->advance(1.0);
    EXPECT_EQ(Scene_Name(), "Cake_Arrage");
}

// A child who grabs the pen again while it is leaving colours nothing with it:
// each layer waits for its own cake, every mold is tapped and leaves, and the
// stage hands over.
TEST_F(CakeArrage, RushingAheadOfTheMoldsNeverBreaks) {
    Build();
    At(2.1);
    Play_Cakes(1);
    double last = 0;
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        engine_->advance(kFrame);
        Down(ca_->Pen_Sprite->getPosition());
        ASSERT_TRUE(ca_->Is_Dragging);
        Rub(Layer_Pos(i), 251, false);
        EXPECT_EQ(ca_->Color_Layer[i]->getOpacity(), 0) << "colour before its cake";
        Up(Pen_Over(Layer_Pos(i)));
        EXPECT_EQ(ca_->Mold_Index, i);
        engine_->advance(0.2 + kFrame);
        Place_Cake(i);
        Color_Layer(i);
        EXPECT_EQ(ca_->Color_Layer[i]->getOpacity(), 255);
        last = engine_->time();
        if (i < 2) engine_->advance(2.1);
    }
    EXPECT_EQ(ca_->Layer_Index, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ca_->Cake_Sprite[i]->getPosition(), ca_->Stack_Pos[i]) << i;
        EXPECT_EQ(ca_->Mold_Sprite[i]->getPosition(), Cake_Arrage::Mold_Exit()) << i;
    }

    // Nothing is left to color: the pen still follows, nothing counts or plays.
    engine_->advance(kFrame);
    size_t mark = Sound_Mark();
    Down(ca_->Pen_Sprite->getPosition());
    ASSERT_TRUE(ca_->Is_Dragging);
    Rub(Layer_Pos(2), 5);
    Move(Pen_Over(Layer_Pos(2)));
    EXPECT_EQ(ca_->Pen_Sprite->getPosition(), Pen_Over(Layer_Pos(2)));
    Up(Pen_Over(Layer_Pos(2)));
    EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});

    // The third layer was done a frame before `last`: 2 s from then.
    engine_->advance(last + 2.0 - 3 * kFrame - engine_->time());
    EXPECT_EQ(Scene_Name(), "Cake_Arrage");
    engine_->advance(3 * kFrame);
    EXPECT_EQ(Scene_Name(), "Decoration_View");
}

// Leaving at any moment: no call-back of the stage afterwards, no loop left playing.
TEST_F(CakeArrage, LeavingByBackButtonOrKeyStopsEverything) {
    enum Moment { Mold_Flying, Pen_Dragged, Before_Hand_Over };
    struct Case {
        const char* what;
        Moment moment;
        bool key;
    };
    const Case cases[] = {
        {"key while the cake flies", Mold_Flying, true},
        {"button while the cake flies", Mold_Flying, false},
        {"key during a drag", Pen_Dragged, true},
        {"key before the hand-over", Before_Hand_Over, true},
        {"button before the hand-over", Before_Hand_Over, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build();
        At(2.1);
        if (c.moment == Mold_Flying) {
            Tap(Cake_Arrage::Mold_Arrival());
            engine_->advance(0.5);
        } else {
            if (c.moment == Before_Hand_Over) {
                Play_Cakes(3);
                engine_->advance(0.5);
            } else {
                Place_Cake(0);
                Down(Cake_Arrage::Pen_Rest());
                Rub(Layer_Pos(0), 20);
            }
        }
        size_t mark = Sound_Mark();
        size_t logs = engine_->logger().lines().size();
        if (c.key) {
            engine_->events().keyReleased(fw::kKeyBack);
            EXPECT_FALSE(Touch_On());
        } else {
            Tap(ca_->Back_Button->getPosition());
            EXPECT_FALSE(Touch_On());
            engine_->advance(0.4);
        }
        EXPECT_EQ(Scene_Name(), "Level_Screen");
        if (c.moment == Pen_Dragged) {
            // Once the mode selection takes touches, the finger goes on
            // rubbing and lifts: the old stage hears nothing.
            engine_->advance(1.2);
            Rub({379, 373}, 60);
            Up(Pen_Over({379, 373}));
        }
        engine_->advance(6.0);
        EXPECT_EQ(Scene_Name(), "Level_Screen");
        EXPECT_TRUE(alive_.expired());
        for (const auto& name : Sounds_From(mark)) {
            EXPECT_NE(name, "tool_particle.mp3");
            EXPECT_NE(name, "pencil_color.mp3");
        }
        const auto& lines = engine_->logger().lines();
        for (size_t k = logs; k < lines.size(); ++k) EXPECT_NE(lines[k].text, "Sound_Play....");
        EXPECT_TRUE(engine_->audio().loopingEffects().empty());
        TearDown();
    }
}

TEST_F(CakeArrage, TallDisplayFitMovesAndSqueezesTheStage) {
    struct Case {
        bool tall;
        float window_y;  // touch height in window coordinates; 0: where the mold is drawn
        bool tapped;
    };
    // At window height 780 the plain mold is hit (its box spans 644..804), the
    // fitted one is drawn lower (about 615..740).
    const Case cases[] = {{false, 780, true}, {true, 780, false}, {true, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tall " << c.tall << " y " << c.window_y);
        Build(c.tall);
        EXPECT_FLOAT_EQ(ca_->getPositionY(), c.tall ? 113.0f : 0.0f);
        EXPECT_FLOAT_EQ(ca_->getScaleY(), c.tall ? 0.78f : 1.0f);
        EXPECT_FLOAT_EQ(ca_->BG_Sprite->getScaleY(), c.tall ? 1.285f : 1.0f);
        EXPECT_FLOAT_EQ(ca_->BG_Sprite->getScaleX(), 1.0f);
        At(2.1);
        fw::Vec2 p = c.window_y > 0 ? fw::Vec2(374, c.window_y) : W(Cake_Arrage::Mold_Arrival());
        engine_->events().touchDown(0, p);
        engine_->advance(kFrame);
        engine_->events().touchUp(0, p);
        EXPECT_EQ(ca_->Cake_Sprite[0]->getOpacity(), c.tapped ? 255 : 0);
        if (c.tall && c.tapped) {
            // The whole layer plays on the fitted picture: the pen colors too.
            engine_->advance(4.0);
            Color_Layer(0);
            EXPECT_EQ(ca_->Color_Layer[0]->getOpacity(), 255);
        }
        TearDown();
    }
}

}  // namespace
