// A scene being left starts nothing new: the whole play is cut at moments where a
// stage has a sound under way (a pour, a burst, a drop), back is taken by key or by the
// stage's button, and from then on only the mode selection is heard and calls its
// service. The stage left goes on moving through its fade-out meanwhile. A back while a
// stage still fades in is not taken at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/replay.h"
#include "game_fixture.h"

namespace {

enum class Back { Key, Button };

struct Leave_Case {
    const char* stage;  // running at `at`
    double at;          // seconds into docs/replays/full_game.txt
    Back how;
    fw::Vec2 button;    // the stage's back button, for Back::Button
    bool fading_in;     // `at` falls in the stage's own fade-in
};

void PrintTo(const Leave_Case& c, std::ostream* os) {
    *os << c.stage << " at " << c.at << (c.how == Back::Key ? " key" : " button");
}

class SceneLeft : public fwtest::LaunchTest, public ::testing::WithParamInterface<Leave_Case> {
protected:
    // The game launched, and the whole play run up to `t` s of game time (a wait cut there).
    void Play_To(double t) {
        Boot({768, 1024});
        app_->initGLContextAttrs();
        ASSERT_TRUE(app_->applicationDidFinishLaunching());
        std::string error;
        fw::ReplayDriver driver(*engine_, *app_);
        for (const fw::ReplayCommand& c : fwtest::Full_Game_Commands()) {
            const double now = engine_->time();
            if (c.op == fw::ReplayCommand::Wait && now + c.args[0] > t - 1e-9) {
                driver.wait(t - now);
                break;
            }
            ASSERT_TRUE(driver.run({c}, error)) << error;
        }
        ASSERT_NEAR(engine_->time(), t, 1e-6) << "the cut falls in a wait";
    }
};

TEST_P(SceneLeft, NoSoundStartsAndNoServiceIsCalledAfterAnAcceptedBack) {
    const Leave_Case& c = GetParam();
    Play_To(c.at);
    ASSERT_EQ(Scene_Name(), c.stage);
    ASSERT_EQ(engine_->director().isInTransition(), c.fading_in);
    ASSERT_TRUE(Touch_On()) << "the back is taken";
    const size_t sounds = Sound_Mark();
    const size_t calls = engine_->services().calls().size();

    if (c.how == Back::Key) {
        Back_Key();
    } else {
        engine_->events().touchDown(0, c.button);
        engine_->step(kFrame);
        engine_->events().touchUp(0, c.button);
    }
    engine_->advance(2.5);

    if (c.fading_in) {
        // Nothing is taken before the stage is seen: it stays, silent, and calls nothing.
        EXPECT_EQ(Scene_Name(), c.stage);
        EXPECT_EQ(Sounds_From(sounds), std::vector<std::string>{});
        EXPECT_EQ(engine_->services().calls().size(), calls);
        return;
    }
    EXPECT_EQ(Scene_Name(), "Level_Screen");
    EXPECT_FALSE(engine_->director().isInTransition());
    // The button's own tap, then the mode selection's entry; nothing of the stage.
    std::vector<std::string> heard = {"Tool entry.mp3"};
    if (c.how == Back::Button) heard.insert(heard.begin(), "tap button.mp3");
    EXPECT_EQ(Sounds_From(sounds), heard);
    // The mode selection's build shows its placement, as after any back.
    std::vector<std::string> called;
    const auto& all = engine_->services().calls();
    for (size_t i = calls; i < all.size(); ++i) called.push_back(all[i].op + " " + all[i].arg);
    EXPECT_EQ(called, std::vector<std::string>{"ad_show gameover"});
}

constexpr fw::Vec2 kKitchen_Back{66, 947};
constexpr fw::Vec2 kDecoration_Back{66, 693};

INSTANTIATE_TEST_SUITE_P(
    Stages, SceneLeft,
    ::testing::Values(
        // The flour's powder was due 0.73 s after the key.
        Leave_Case{"Cake_Making", 17.4, Back::Key, {}, false},
        Leave_Case{"Cake_Making", 18.0, Back::Button, kKitchen_Back, false},
        Leave_Case{"Process_2", 40.5, Back::Button, kKitchen_Back, false},
        Leave_Case{"Process_2", 47.0, Back::Key, {}, false},
        // A pour due during the button's pulse, and one during the fade.
        Leave_Case{"Bowl_Fill_View", 105.0, Back::Button, kKitchen_Back, false},
        Leave_Case{"Bowl_Fill_View", 108.0, Back::Key, {}, false},
        Leave_Case{"Cake_Arrage", 131.0, Back::Key, {}, false},
        Leave_Case{"Cake_Arrage", 145.5, Back::Button, kKitchen_Back, false},
        // The key pressed while the stage still fades in: not taken, like a touch then.
        Leave_Case{"Decoration_View", 171.0, Back::Key, {}, true},
        Leave_Case{"Decoration_View", 180.0, Back::Button, kDecoration_Back, false}));

}  // namespace
