// What the six stages share: the guidance overlay named after its `hnd_` slot
// in the dump, and the back key armed 2 s after the build.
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

namespace {

using namespace frostwick;
using nlohmann::json;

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

}  // namespace
