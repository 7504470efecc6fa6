// `Cake_Making`, the dry-ingredient stage, played headless on the virtual clock:
// its build, the four steps with their timings and sounds, the guards that keep
// tools from being picked, leaving it early, and the tall-display fit (misses
// and back before the hand-over: stage_common_test).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/stages/Cake_Making.h"
#include "game/stages/Process_2.h"
#include "stage_fixture.h"
#include "stage_plays.h"

namespace {

using namespace frostwick;
using namespace fwtest::cake_making;
using fwtest::Expect_Near;

const std::string kStir = "Dry Fruit Crush pour in glass.mp3";

class CakeMaking : public fwtest::StageTest, public Plays {
public:
    CakeMaking() : Plays(this) {}
    fw::Vec2 mark_;
};

struct Layout_Row {
    fw::Sprite* Cake_Making::*member;
    const char* name;
    const char* file;
    fw::Vec2 pos;
    fw::Vec2 scale;
    int opacity;
    bool visible;
    int z;
};

TEST_F(CakeMaking, BuildPlacesEveryPicture) {
    Start<Cake_Making>();
    Cake_Making* s = Stage<Cake_Making>();
    const Layout_Row rows[] = {
        {&Cake_Making::BG_Sprite, "BG_Sprite", "Process_1BG.png", {384, 512}, {1, 1}, 255, true, 0},
        {&Cake_Making::Bowl_Sprite, "Bowl_Sprite", "PA_Bowl.png", {390, 417}, {1, 1}, 255, true, 0},
        {&Cake_Making::Flour_Layer, "Flour_Layer", "PA_Bowl_Flure.png", {390, 417}, {0.7f, 0.7f}, 255, false, 0},
        {&Cake_Making::Salt_Layer, "Salt_Layer", "PA_Salt_Powder.png", {302, 427}, {0, 0}, 0, true, 0},
        {&Cake_Making::BakingPowder_Layer, "BakingPowder_Layer", "PA_Bowl_BakingPowder.png", {464, 426}, {0, 0}, 0, true, 0},
        {&Cake_Making::Mix_Layer, "Mix_Layer", "PA_Bowl_Flour_Ani_1.png", {376, 423}, {1, 1}, 255, false, 0},
        {&Cake_Making::Flour_Bag, "Flour_Bag", "PA_FlourBag.png", {393, 843}, {1, 1}, 255, true, 0},
        {&Cake_Making::Flour_Shovel, "Flour_Shovel", "PA_Flour_ShowelHalf.png", {383, 964}, {1, 1}, 255, true, 0},
        {&Cake_Making::Baking_Bowl, "Baking_Bowl", "PA_Baking_Bowl.png", {126, 732}, {1, 1}, 254, true, 0},
        {&Cake_Making::Salt_Pack, "Salt_Pack", "PA_Salt.png", {671, 769}, {1, 1}, 254, true, 0},
        {&Cake_Making::Mix_Hand, "Mix_Hand", "PA_Mixure_Hand_1.png", {1300, 760}, {0.8f, 0.8f}, 254, true, 0},
        {&Cake_Making::Back_Button, "Back_Button", "Btn_Next.png", {66, 947}, {-1, 1}, 255, true, 10},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fw::Sprite* n = s->*r.member;
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->getParent(), s);
        EXPECT_EQ(s->getChildByName(r.name), n);
        EXPECT_EQ(n->getFile(), r.file);
        EXPECT_EQ(n->getPosition(), r.pos);
        EXPECT_EQ(n->getScaleX(), r.scale.x);
        EXPECT_EQ(n->getScaleY(), r.scale.y);
        EXPECT_EQ(n->getOpacity(), r.opacity);
        EXPECT_EQ(n->isVisible(), r.visible);
        EXPECT_EQ(n->getLocalZOrder(), r.z);
    }
    // Drawing order of the scene's own pictures: the overlay on top, then the back button.
    EXPECT_EQ(hnd_CMP1->getParent(), s);
    EXPECT_EQ(hnd_CMP1->getLocalZOrder(), 100);
    auto order = s->sortedChildren();
    EXPECT_EQ(order.front(), s->BG_Sprite);
    EXPECT_EQ(order.back(), hnd_CMP1);

    // Children sit in the middle of their parent's own picture; the shadow behind the small bowl.
    EXPECT_EQ(s->Shovel_Flour->getParent(), s->Flour_Shovel);
    EXPECT_EQ(s->Shovel_Flour->getPosition(), fw::Vec2(90, 60));
    EXPECT_FALSE(s->Shovel_Flour->isVisible());
    for (fw::Sprite* c : {s->Baking_Powder, s->Baking_Upper, s->Baking_Shadow}) {
        EXPECT_EQ(c->getParent(), s->Baking_Bowl) << c->getName();
        EXPECT_EQ(c->getPosition(), fw::Vec2(85, 65)) << c->getName();
    }
    EXPECT_EQ(s->Baking_Shadow->getLocalZOrder(), -1);
    auto inBowl = s->Baking_Bowl->sortedChildren();
    ASSERT_EQ(inBowl.size(), 3u);
    EXPECT_EQ(inBowl[1], s->Baking_Powder);
    EXPECT_EQ(inBowl[2], s->Baking_Upper);

    EXPECT_EQ(s->Pour_Particle->getFile(), "pourFlour.plist");
    EXPECT_EQ(s->Pour_Particle->getPosition(), fw::Vec2(361, 536));
    EXPECT_FALSE(s->Pour_Particle->isActive());
    EXPECT_EQ(s->Scoop_Count, 0);
    EXPECT_EQ(s->Selected_Tool, 0);

    // The hand slides from the shovel to the bowl.
    At(0.1 + kFrame);
    Expect_Near(hnd_CMP1->Hand_Sprite->getPosition(), kShovelRest, 12);
    EXPECT_EQ(hnd_CMP1->Hand_Sprite->getScaleX(), 0.8f);
    At(1.3);
    Expect_Near(hnd_CMP1->Hand_Sprite->getPosition(), kBowl);
}

TEST_F(CakeMaking, TouchesInTheFirstSecondPickNothing) {
    Start<Cake_Making>();
    Cake_Making* s = Stage<Cake_Making>();
    At(0.5);
    size_t mark = Sound_Mark();
    Down(kBag);
    EXPECT_FALSE(s->Is_Dragging);
    Up(kBag);
    EXPECT_TRUE(Sounds_From(mark).empty());
    At(1.0 + kFrame);
    Down(kBag);
    EXPECT_TRUE(s->Is_Dragging);
}

TEST_F(CakeMaking, ACompletePlayHandsOverToTheBatterStage) {
    Cake_Making* s = Begin();
    Hand_Indication* hnd = hnd_CMP1;

    // Three scoops: the heap shows with the first and grows at the end of each.
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        size_t mark = Sound_Mark();
        Down(kBag);
        EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
        EXPECT_EQ(s->Selected_Tool, Cake_Making::Tool_Flour);
        EXPECT_EQ(s->Flour_Shovel->getFile(), "PA_Flaur_Showel.png");
        EXPECT_TRUE(s->Shovel_Flour->isVisible());
        EXPECT_EQ(s->Flour_Shovel->getLocalZOrder(), 10);
        EXPECT_FALSE(Hand_Shown(hnd));
        engine_->advance(kFrame);
        Move({300, 500});
        EXPECT_EQ(s->Flour_Shovel->getPosition(), fw::Vec2(300, 500));
        engine_->advance(kFrame);
        Up({300, 500});
        const double t0 = Now();
        EXPECT_FALSE(Touch_On());
        EXPECT_EQ(s->Scoop_Count, i);
        At(t0 + 0.2 + kFrame);
        EXPECT_TRUE(Touch_On());
        EXPECT_NEAR(Sound_Time("ingredients_out.mp3", mark), t0 + 0.2, 1.5 * kFrame);
        EXPECT_TRUE(s->Flour_Layer->isVisible());
        EXPECT_FALSE(s->Shovel_Flour->isVisible());
        EXPECT_NEAR(s->Flour_Layer->getScaleX(), 0.7f + 0.1f * float(i - 1), 1e-5f);
        At(t0 + 0.5 + kFrame);
        EXPECT_EQ(s->Flour_Shovel->getNumberOfRunningActions(), 0);
        EXPECT_EQ(s->Flour_Shovel->getPosition(), kShovelRest);
        EXPECT_EQ(s->Flour_Shovel->getFile(), "PA_Flour_ShowelHalf.png");
        EXPECT_NEAR(s->Flour_Layer->getScaleX(), 0.7f + 0.1f * float(i), 1e-5f);
        EXPECT_NEAR(s->Flour_Layer->getScaleY(), 0.7f + 0.1f * float(i), 1e-5f);
        EXPECT_EQ(s->Flour_Bag->getOpacity(), i < 3 ? 255 : 253);
        EXPECT_EQ(s->Salt_Pack->getOpacity(), i < 3 ? 254 : 255);
    }
    EXPECT_TRUE(Hand_Shown(hnd));

    // Salt: the stream runs for 2 s, the salt grows in, the small bowl is free 3.7 s after the drop.
    Drag(kSalt, kBowl);
    double t = Now();
    EXPECT_EQ(s->Salt_Pack->getOpacity(), 254);
    At(t + 1.0 + kFrame);
    EXPECT_TRUE(s->Pour_Particle->isActive());
    EXPECT_NEAR(s->Salt_Pack->getRotation(), -90, 1e-3);
    At(t + 2.0 + kFrame);
    EXPECT_NEAR(s->Salt_Layer->getScaleX(), 1.0f, 1e-5f);
    EXPECT_EQ(s->Salt_Layer->getOpacity(), 255);
    At(t + 3.0 + kFrame);
    EXPECT_FALSE(s->Pour_Particle->isActive());
    At(t + 3.7 - 2 * kFrame);
    EXPECT_EQ(s->Baking_Bowl->getOpacity(), 254);
    At(t + 3.7 + kFrame);
    EXPECT_EQ(s->Baking_Bowl->getOpacity(), 255);
    EXPECT_EQ(s->Salt_Pack->getPosition(), kSalt);
    EXPECT_EQ(s->Salt_Pack->getRotation(), 0);
    At(t + 3.8 + kFrame);
    Expect_Near(hnd->Hand_Sprite->getPosition(), kBaking, 8);

    // Baking powder, then `Next_Tool` clears the table and brings the mixing hand.
    size_t mark = Sound_Mark();
    Drag(kBaking, kBowl);
    t = Now();
    EXPECT_EQ(s->Baking_Bowl->getOpacity(), 254);
    At(t + 1.0 + kFrame);
    EXPECT_NEAR(Sound_Time("add_powder.mp3", mark), t + 1.0, 1.5 * kFrame);
    At(t + 2.5 + kFrame);
    EXPECT_NEAR(s->BakingPowder_Layer->getScaleX(), 1.0f, 1e-5f);
    EXPECT_EQ(s->Baking_Powder->getScaleX(), 0.0f);
    EXPECT_EQ(s->Baking_Powder->getOpacity(), 0);
    At(t + 4.2 - 2 * kFrame);
    EXPECT_EQ(s->Salt_Pack->getNumberOfRunningActions(), 0);
    At(t + 6.2 + kFrame);
    EXPECT_EQ(s->Salt_Pack->getPosition(), kSalt + fw::Vec2(1000, 0));
    EXPECT_EQ(s->Flour_Bag->getPosition(), kBag + fw::Vec2(1000, 0));
    EXPECT_EQ(s->Flour_Shovel->getPosition(), kShovelRest + fw::Vec2(1000, 0));
    EXPECT_EQ(s->Baking_Bowl->getPosition(), kBaking - fw::Vec2(1000, 0));
    At(t + 7.2 - 2 * kFrame);
    EXPECT_EQ(s->Mix_Hand->getOpacity(), 254);
    EXPECT_FALSE(Hand_Shown(hnd));
    At(t + 7.2 + kFrame);
    EXPECT_EQ(s->Mix_Hand->getOpacity(), 255);
    EXPECT_EQ(s->Mix_Hand->getPosition(), kMixRest);
    EXPECT_TRUE(Hand_Shown(hnd));

    // Stirring: the looped sound for the 6 s of stirring, the hand-over 7 s after the drop.
    mark = Sound_Mark();
    Drag(kMixRest, kBowl);
    t = Now();
    ASSERT_EQ(Sounds_From(mark).size(), 2u);
    const auto& stir = engine_->audio().sounds()[mark + 1];
    EXPECT_EQ(stir.name, kStir);
    EXPECT_TRUE(stir.loop);
    EXPECT_EQ(Loops(), std::vector<std::string>{kStir});
    EXPECT_EQ(s->Mix_Hand->getFile(), "PA_Mixure_Hand_2.png");
    EXPECT_EQ(s->Mix_Hand->getOpacity(), 254);
    EXPECT_TRUE(s->Mix_Layer->isVisible());
    for (fw::Sprite* l : {s->Salt_Layer, s->Flour_Layer, s->BakingPowder_Layer}) EXPECT_FALSE(l->isVisible());
    At(t + 6.0 - 2 * kFrame);
    EXPECT_EQ(Loops(), std::vector<std::string>{kStir});
    EXPECT_EQ(s->Mix_Layer->getFile(), "PA_Bowl_Flour_Ani_3.png");
    At(t + 6.0 + kFrame);
    EXPECT_TRUE(Loops().empty());
    EXPECT_EQ(s->Mix_Hand->getFile(), "PA_Mixure_Hand_1.png");
    EXPECT_EQ(s->Mix_Layer->getFile(), "PA_Bowl_Flour_Ani_4.png");
    At(t + 7.0 - 2 * kFrame);
    EXPECT_EQ(Scene_Name(), "Cake_Making");
    At(t + 7.0 + kFrame);
    EXPECT_EQ(Scene_Name(), "Process_2");
    EXPECT_TRUE(engine_->director().isInTransition());
}

struct Locked_Case {
    const char* what;
    std::function<void(CakeMaking&)> prepare;
    fw::Vec2 at;
};

TEST_F(CakeMaking, LockedBusyOrUsedToolsPickNothing) {
    const Locked_Case cases[] = {
        {"salt before the flour", [](CakeMaking&) {}, kSalt},
        {"baking powder before the salt", [](CakeMaking&) {}, kBaking},
        {"shovel above the bag", [](CakeMaking&) {}, {383, 1000}},
        {"bag during a scoop", [](CakeMaking& f) { f.Drag(kBag, kBowl); f.At(f.Now() + 0.25); }, kBag},
        {"bag after three scoops", [](CakeMaking& f) { f.Play_To(Salt); }, kBag},
        {"salt after its step", [](CakeMaking& f) { f.Play_To(Baking); }, kSalt},
        {"small bowl after its step", [](CakeMaking& f) { f.Play_To(Mix); }, kBaking - fw::Vec2(1000, 0)},
        {"mixing hand while it stirs", [](CakeMaking& f) { f.Play_To(Mix); f.Drag(kMixRest, kBowl); f.At(f.Now() + 0.3); },
         {380, 406}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Cake_Making* s = Begin();
        c.prepare(*this);
        const int selected = s->Selected_Tool;
        size_t mark = Sound_Mark();
        Down(c.at);
        EXPECT_FALSE(s->Is_Dragging);
        EXPECT_EQ(s->Selected_Tool, selected);
        Up(c.at);
        EXPECT_TRUE(Sounds_From(mark).empty());
        EXPECT_TRUE(Touch_On());
        TearDown();
    }
}

struct Leave_Case {
    const char* what;
    std::function<void(CakeMaking&)> prepare;
    bool key;
    // What the stage still does during the fade, checked as the fade releases it.
    std::function<void(CakeMaking&, Cake_Making*)> during;
};

// Leaving early: the scene goes to the mode selection and runs on through the
// fade, without input; once the fade has released it nothing of it goes on: no
// call-back, no further sound, no loop left playing.
TEST_F(CakeMaking, LeavingEarlyRunsOnThroughTheFadeThenStops) {
    auto carried = [](CakeMaking&, Cake_Making* s) {
        EXPECT_EQ(s->Flour_Shovel->getPosition(), fw::Vec2(300, 600)) << "left where it is";
    };
    auto stirring = [](CakeMaking& f, Cake_Making* s) {
        EXPECT_EQ(f.Loops(), std::vector<std::string>{kStir}) << "still stirring";
        EXPECT_NE(s->Mix_Hand->getPosition(), f.mark_) << "the hand goes on";
    };
    const Leave_Case cases[] = {
        {"key while carrying the shovel", [](CakeMaking& f) { f.Down(kBag); f.Move({300, 600}); }, true, carried},
        {"button while carrying the shovel", [](CakeMaking& f) { f.Down(kBag); f.Move({300, 600}); }, false, carried},
        // Input is back 0.2 s after the release; the scoop's last call-back comes at 0.5 s.
        {"key during a scoop", [](CakeMaking& f) { f.Drag(kBag, kBowl); f.At(f.Now() + 0.3); }, true,
         [](CakeMaking&, Cake_Making* s) {
             EXPECT_FLOAT_EQ(s->Flour_Layer->getScaleX(), 0.8f) << "the heap grew at the scoop's end";
             EXPECT_EQ(s->Flour_Shovel->getPosition(), kShovelRest);
         }},
        {"key while stirring", [](CakeMaking& f) { f.Play_To(Mix); f.Drag(kMixRest, kBowl); f.At(f.Now() + 1); }, true,
         stirring},
        {"button while stirring", [](CakeMaking& f) { f.Play_To(Mix); f.Drag(kMixRest, kBowl); f.At(f.Now() + 1); },
         false, stirring},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Cake_Making* s = Begin();
        At(2.0 + kFrame);  // key input is on
        c.prepare(*this);
        // Keep the old scene alive to look at it after the fade has dropped it.
        auto keep = engine_->director().getRunningScene()->shared_from_this();
        const bool carrying = s->Is_Dragging;
        size_t mark = Sound_Mark();
        if (c.key) {
            Back_Key();
            EXPECT_TRUE(Sounds_From(mark).empty());
        } else {
            Down(kBack);  // the finger that held the tool was never seen to lift
            EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
            Up(kBack);
            EXPECT_FALSE(Touch_On());
            At(Now() + 0.4 + kFrame);
        }
        EXPECT_FALSE(Touch_On());
        ASSERT_EQ(Scene_Name(), "Level_Screen");
        ASSERT_TRUE(engine_->director().isInTransition());
        mark_ = s->Mix_Hand->getPosition();
        // The stage takes no touch during the fade: a drag over it moves nothing.
        engine_->events().touchDown(5, W(kBag));
        engine_->events().touchMove(5, W(kBowl));
        engine_->events().touchUp(5, W(kBowl));
        EXPECT_EQ(s->Is_Dragging, carrying);
        engine_->advance(1.0 - 2 * kFrame);
        ASSERT_TRUE(engine_->director().isInTransition());
        c.during(*this, s);
        Finish_Fade();

        EXPECT_TRUE(Loops().empty());
        const std::string released = Tree_State(s);
        mark = Sound_Mark();
        At(Now() + 10);
        EXPECT_EQ(Scene_Name(), "Level_Screen");
        EXPECT_EQ(Tree_State(s), released);
        for (const auto& name : Sounds_From(mark)) EXPECT_EQ(name, "Tool entry.mp3") << "only the mode selection";
        EXPECT_TRUE(Loops().empty());
        keep.reset();
        TearDown();
    }
}

TEST_F(CakeMaking, TallDisplayFitMovesTheLayerAndDropsStillLand) {
    Cake_Making* s = Begin({640, 1136});
    ASSERT_TRUE(isIphon5);
    EXPECT_EQ(s->getPosition(), fw::Vec2(0, 113));
    EXPECT_FLOAT_EQ(s->getScaleY(), 0.78f);
    EXPECT_EQ(s->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(s->BG_Sprite->getScaleY(), 1.285f);
    EXPECT_EQ(s->BG_Sprite->getScaleX(), 1.0f);
    EXPECT_EQ(s->Bowl_Sprite->getPosition(), kBowl);  // layer coordinates are unchanged

    // A release at the window point that shows layer y 100 misses: the shovel
    // would reach the bowl's box had the layer not been moved and squeezed.
    const fw::Vec2 low = W({390, 100});
    ASSERT_GT(low.y + 60, 187.0f);
    engine_->events().touchDown(0, W(kBag));
    engine_->advance(kFrame);
    engine_->events().touchMove(0, low);
    engine_->events().touchUp(0, low);
    EXPECT_EQ(s->Scoop_Count, 0);
    At(Now() + 0.3);
    // Over the bowl as it is drawn now.
    Drag(kBag, kBowl);
    EXPECT_EQ(s->Scoop_Count, 1);
    At(Now() + 0.3);
    EXPECT_TRUE(s->Flour_Layer->isVisible());
}

}  // namespace
