// What the six stages share: the guidance overlay named after its `hnd_` slot
// in the dump, the back key armed 2 s after the build, a missed drop that slides
// home and can be tried again, and back just before a hand-over leading back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/dump.h"
#include "game/stages/Bowl_Fill_View.h"
#include "game/stages/Cake_Arrage.h"
#include "game/stages/Cake_Making.h"
#include "game/stages/Decoration_View.h"
#include "game/stages/Oven_View.h"
#include "game/stages/Process_2.h"
#include "stage_fixture.h"
#include "stage_plays.h"

namespace {

using namespace frostwick;
using nlohmann::json;
namespace cm = fwtest::cake_making;
namespace p2 = fwtest::process_2;

class StageCommon : public fwtest::StageTest {
public:
    // The dump's node of that name, null when there is none.
    static const json* Find(const json& node, const std::string& name) {
        if (node.value("name", "") == name) return &node;
        if (node.contains("children"))
            for (const auto& c : node["children"])
                if (const json* f = Find(c, name)) return f;
        return nullptr;
    }
};

struct Stage_Case {
    const char* name;  // of its overlay, and the case's label
    std::function<void(StageCommon&)> start;
    Hand_Indication** slot;
};

// Every stage with its overlay (the decoration stage has two).
const Stage_Case kStages[] = {
    {"hnd_CMP1", [](StageCommon& f) { f.Start<Cake_Making>(); }, &hnd_CMP1},
    {"hnd_CMP2", [](StageCommon& f) { f.Start<Process_2>(); }, &hnd_CMP2},
    {"hnd_BFV", [](StageCommon& f) { f.Start<Bowl_Fill_View>(); }, &hnd_BFV},
    {"hnd_OV", [](StageCommon& f) { f.Start<Oven_View>(); }, &hnd_OV},
    {"hnd_CA", [](StageCommon& f) { f.Start<Cake_Arrage>(); }, &hnd_CA},
    {"hnd_DV[0]", [](StageCommon& f) { f.Start<Decoration_View>(); }, &hnd_DV[0]},
    {"hnd_DV[1]", [](StageCommon& f) { f.Start<Decoration_View>(); }, &hnd_DV[1]},
};

TEST_F(StageCommon, EachStageNamesItsOverlayAfterItsSlot) {
    for (const auto& c : kStages) {
        SCOPED_TRACE(c.name);
        c.start(*this);
        ASSERT_NE(*c.slot, nullptr);
        EXPECT_EQ(Scene_Object()->getChildByName(c.name), *c.slot);
        const json dump = json::parse(fw::dumpJson(*engine_));
        const json* node = Find(dump["nodes"], c.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ((*node)["type"], "Hand_Indication");
        EXPECT_EQ((*node)["z"], 100);
    }
}

// Touch is on after 1 s, but the back key does nothing until 2 s after the build.
TEST_F(StageCommon, TheBackKeyIsArmedTwoSecondsAfterTheBuild) {
    // One case a stage: the decoration stage's second overlay adds nothing here.
    for (const auto& c : kStages) {
        if (c.slot == &hnd_DV[1]) continue;
        SCOPED_TRACE(c.name);
        c.start(*this);
        const std::string stage = Scene_Name();
        At(1.0 + kFrame);
        ASSERT_TRUE(Touch_On());
        At(2.0 - kFrame);
        Back_Key();
        EXPECT_EQ(Scene_Name(), stage);
        EXPECT_FALSE(engine_->director().isInTransition());
        At(2.0 + kFrame);
        Back_Key();
        EXPECT_EQ(Scene_Name(), "Level_Screen");
    }
}

struct Miss_Case {
    std::string what;
    // Builds the stage and plays it until the tool is ready; returns the tool.
    std::function<fw::Sprite*(StageCommon&)> play;
    fw::Vec2 pick, rest, miss, drop;
    Hand_Indication** hand;
    int opacity;  // of the tool once home
    // What else holds: right after the missed drop, once the tool is home, after the second try.
    std::function<void(StageCommon&)> dropped, home, landed;
};

Miss_Case Cake_Making_Miss(cm::Step step, fw::Vec2 pick, fw::Sprite* Cake_Making::*tool, fw::Vec2 rest) {
    Miss_Case c{fw::format("Cake_Making step %d", int(step)),
                [=](StageCommon& f) {
                    cm::Plays p(&f);
                    Cake_Making* s = p.Begin();
                    p.Play_To(step);
                    return s->*tool;
                },
                pick, rest, cm::kMiss, cm::kBowl, &hnd_CMP1, 255, {}, {}, {}};
    c.home = [=](StageCommon& f) {
        Cake_Making* s = f.Stage<Cake_Making>();
        EXPECT_EQ(s->Scoop_Count, step == cm::Flour ? 0 : 3);
        EXPECT_EQ(s->Flour_Shovel->getFile(), "PA_Flour_ShowelHalf.png");
        EXPECT_FALSE(s->Shovel_Flour->isVisible());
    };
    c.landed = [=](StageCommon& f) {
        Cake_Making* s = f.Stage<Cake_Making>();
        if (step == cm::Flour)
            EXPECT_EQ(s->Scoop_Count, 1);
        else
            EXPECT_EQ((s->*tool)->getOpacity(), 254);
    };
    return c;
}

Miss_Case Process_2_Miss(p2::Step step, fw::Vec2 pick, fw::Sprite* Process_2::*carried, fw::Vec2 rest) {
    // The butter piece and the cracked egg are only shown while carried.
    const int opacity = step == p2::Butter || step == p2::Eggs ? 0 : 255;
    Miss_Case c{fw::format("Process_2 step %d", int(step)),
                [=](StageCommon& f) {
                    p2::Plays p(&f);
                    Process_2* s = p.Begin();
                    p.Play_To(step);
                    return s->*carried;
                },
                pick, rest, p2::kMiss, p2::kBowl, &hnd_CMP2, opacity, {}, {}, {}};
    if (step == p2::Sprinkle)
        c.dropped = [](StageCommon& f) { EXPECT_FALSE(f.Stage<Process_2>()->Sprinkle_Shadow->isVisible()); };
    c.home = [=](StageCommon& f) {
        Process_2* s = f.Stage<Process_2>();
        switch (step) {
            case p2::Butter:
                EXPECT_EQ(s->Butter_Plate->getFile(), "PA_Butter_Plate_1.png");
                EXPECT_EQ(s->Butter_Count, 0);
                break;
            case p2::Eggs:
                EXPECT_TRUE(s->Egg_Sprite[1]->isVisible());
                EXPECT_EQ(s->Egg_Count, 0);
                break;
            case p2::Sprinkle: EXPECT_TRUE(s->Sprinkle_Shadow->isVisible()); break;
            default: break;
        }
    };
    if (step == p2::Eggs) c.landed = [](StageCommon& f) { EXPECT_EQ(f.Stage<Process_2>()->Egg_Count, 1); };
    return c;
}

// A drop away from the bowl: the tool goes back to its place in 0.2 s with no
// input meanwhile and nothing else changed, the hand stays away, and the next
// drop in the bowl is taken.
TEST_F(StageCommon, AMissSlidesBackAndCanBeTriedAgain) {
    const Miss_Case cases[] = {
        Cake_Making_Miss(cm::Flour, cm::kBag, &Cake_Making::Flour_Shovel, cm::kShovelRest),
        Cake_Making_Miss(cm::Salt, cm::kSalt, &Cake_Making::Salt_Pack, cm::kSalt),
        Cake_Making_Miss(cm::Baking, cm::kBaking, &Cake_Making::Baking_Bowl, cm::kBaking),
        Cake_Making_Miss(cm::Mix, cm::kMixRest, &Cake_Making::Mix_Hand, cm::kMixRest),
        Process_2_Miss(p2::Sugar, p2::kSugar, &Process_2::Sugar_Pack, p2::kSugar),
        Process_2_Miss(p2::Vanilla, p2::kVanilla, &Process_2::Vanilla_Bottle, p2::kVanilla),
        Process_2_Miss(p2::Butter, p2::kPlate, &Process_2::Butter_Piece, p2::kPlate),
        Process_2_Miss(p2::Eggs, p2::kEgg[1], &Process_2::Egg_Crack, p2::kEgg[1]),
        Process_2_Miss(p2::Milk, p2::kMilk, &Process_2::Milk_Bottle, p2::kMilk),
        Process_2_Miss(p2::Blender, p2::kBlender, &Process_2::Blender_Sprite, p2::kBlender),
        Process_2_Miss(p2::Sprinkle, p2::kSprinkle, &Process_2::Sprinkle_Bowl, p2::kSprinkle),
        Process_2_Miss(p2::Spoon, p2::kSpoon, &Process_2::Spoon_Sprite, p2::kSpoon),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fw::Sprite* tool = c.play(*this);
        const size_t mark = Sound_Mark();
        Drag(c.pick, c.miss);
        const double t = Now();
        EXPECT_FALSE(Touch_On());
        EXPECT_EQ(tool->getLocalZOrder(), 1);
        if (c.dropped) c.dropped(*this);
        At(t + 0.2 - 2 * kFrame);
        EXPECT_NE(tool->getPosition(), c.rest);
        At(t + 0.2 + kFrame);
        EXPECT_TRUE(Touch_On());
        EXPECT_EQ(tool->getPosition(), c.rest);
        EXPECT_EQ(tool->getNumberOfRunningActions(), 0);
        EXPECT_EQ(tool->getOpacity(), c.opacity);
        EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
        c.home(*this);
        At(t + 2.0);
        EXPECT_FALSE(Hand_Shown(*c.hand));

        // The second try is taken: the drop sequence runs.
        Drag(c.pick, c.drop);
        EXPECT_GT(tool->getNumberOfRunningActions(), 0);
        if (c.landed) c.landed(*this);
    }
}

struct Hand_Over_Case {
    const char* stage;
    // Builds the stage and plays it through its last step; returns the engine
    // time at which it hands over by itself.
    std::function<double(StageCommon&)> play;
    fw::Vec2 back;
};

const Hand_Over_Case kHandOvers[] = {
    {"Cake_Making",
     [](StageCommon& f) {
         cm::Plays p(&f);
         p.Begin();
         f.At(2.1);
         p.Play_To(cm::Mix);
         f.Drag(cm::kMixRest, cm::kBowl);
         return f.engine_->time() + 7.0;
     },
     cm::kBack},
    {"Process_2",
     [](StageCommon& f) {
         p2::Plays p(&f);
         p.Begin();
         p.Play_To(p2::Spoon);
         f.Drag(p2::kSpoon, p2::kBowl);
         return f.engine_->time() + 10.0;
     },
     p2::kBack},
    {"Bowl_Fill_View",
     [](StageCommon& f) {
         f.Start<Bowl_Fill_View>();
         f.At(2.1);
         return fwtest::bowl_fill::Plays(&f).Drop_Bowl(fwtest::bowl_fill::kMold0) + 9.5;
     },
     fwtest::bowl_fill::kBack},
    {"Oven_View",
     [](StageCommon& f) {
         using namespace fwtest::oven;
         f.Start<Oven_View>();
         Plays(&f).Load_Three();
         f.Tap(kSwitch);
         f.engine_->advance(3.1);  // baked
         f.engine_->events().touchDown(0, kSwitch);
         const double off = f.engine_->time();
         f.engine_->events().touchUp(0, kSwitch);
         EXPECT_EQ(f.Stage<Oven_View>()->Switch_Sprite->getFile(), "OV_Off.png");
         return off + 2.0;
     },
     fwtest::oven::kBack},
    {"Cake_Arrage",
     [](StageCommon& f) {
         f.Start<Cake_Arrage>();
         f.At(2.1);
         fwtest::cake_arrage::Plays(&f).Play_Cakes(3);
         // The last layer was done one frame before the finger lifted.
         return f.engine_->time() - StageCommon::kFrame + 2.0;
     },
     fwtest::cake_arrage::kBack},
};

// Back (the button, or the key) 0.3 s before a stage would hand over by itself:
// the press was heard, so the mode selection comes, and the next stage never does.
TEST_F(StageCommon, BackJustBeforeTheHandOverLeadsBack) {
    for (const auto& c : kHandOvers)
        for (bool key : {false, true}) {
            SCOPED_TRACE(c.stage);
            SCOPED_TRACE(key ? "back key" : "back button");
            const double hand_over = c.play(*this);
            ASSERT_EQ(Scene_Name(), c.stage);
            engine_->advance(hand_over - 0.3 - engine_->time());
            ASSERT_TRUE(Touch_On());
            const size_t mark = Sound_Mark();
            if (key) {
                Back_Key();
                EXPECT_TRUE(Sounds_From(mark).empty());
            } else {
                Tap(c.back);
                EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
            }
            EXPECT_FALSE(Touch_On());
            engine_->advance(hand_over + 2 * kFrame - engine_->time());
            EXPECT_EQ(Scene_Name(), key ? "Level_Screen" : c.stage) << "no hand-over";
            engine_->advance(0.2);
            EXPECT_EQ(Scene_Name(), "Level_Screen");
            engine_->advance(3.0);
            EXPECT_EQ(Scene_Name(), "Level_Screen");
            EXPECT_FALSE(engine_->director().isInTransition());
        }
}

}  // namespace
