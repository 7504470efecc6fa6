// Start-up, display classes, layout rules and the splash, on the real game.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "game/app/AppDelegate.h"
#include "game/app/ads.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/scenes/Main_Screen.h"
#include "game/scenes/Splace_Screen.h"
#include "game_fixture.h"

namespace {

using namespace frostwick;

// Starts the real app delegate on a screen of a chosen size. Tests call Launch first, move time on
// with engine_->advance, then read the outcome from the recorded service calls, the audio state,
// the log and the current scene.
class GameApp : public fwtest::LaunchTest {
protected:
    // The surface attributes are set before the launch call, and a later test reads them back.
    // ASSERT_TRUE only returns from Launch itself: after a failed start the test is marked as
    // failed, but its body still runs on.
    void Launch(fw::Size screen = {768, 1024}) {
        Boot(screen);
        app_->initGLContextAttrs();
        ASSERT_TRUE(app_->applicationDidFinishLaunching());
    }
    // Log lines that contain one of the needles, in order.
    std::vector<std::string> Log_With(std::initializer_list<const char*> needles) {
        std::vector<std::string> out;
        for (auto& l : engine_->logger().lines())
            for (const char* n : needles)
                if (l.text.find(n) != std::string::npos) {
                    out.push_back(l.text);
                    // A line that matches two needles is still listed once.
                    break;
                }
        return out;
    }
};

// ---------------------------------------------------------------- display classes

struct Display_Case {
    fw::Size screen;
    // Not exclusive: the 960x640 rows expect both flags to be set.
    bool iphon5, iphon;
    float scale;
    // The full list of matching log lines, in order and with repeats; empty when the screen
    // belongs to no class.
    std::vector<std::string> lines;
};

// GoogleTest finds this through the namespace of Display_Case, so it has to stay beside the type.
// A failing case is then shown as 640x1136.
void PrintTo(const Display_Case& c, std::ostream* os) { *os << c.screen.width << "x" << c.screen.height; }

class DisplayClass : public GameApp, public ::testing::WithParamInterface<Display_Case> {};

TEST_P(DisplayClass, SetsTheFlagsAndLogsTheClass) {
    const Display_Case& c = GetParam();
    Launch(c.screen);
    EXPECT_EQ(isIphon5, c.iphon5);
    EXPECT_EQ(isIphon, c.iphon);
    EXPECT_FLOAT_EQ(Scale_XY, c.scale);
    // Whole vectors are compared, so an extra, missing or reordered line fails too. The 960x640
    // rows expect the scale line twice.
    EXPECT_EQ(Log_With({"Hii Iphon", "scale Here Change"}), c.lines);
    // The height is that of the real screen, taken before the design window applies: 1136x640 must
    // log 640.000000, exactly once.
    EXPECT_EQ(Log_With({"Tovin("}),
              std::vector<std::string>{fw::format("Tovin(tempScreenSize Height %f)", double(c.screen.height))});
    // Whatever the screen, the scenes see the design window from now on.
    EXPECT_EQ(engine_->director().getWinSize(), fw::Size(768, 1024));
    // Both factors are 1 even on a 320x568 screen, because they follow the 768x1024 design window
    // and not the display.
    EXPECT_FLOAT_EQ(POSX(), 1.0f);
    EXPECT_FLOAT_EQ(POSY(), 1.0f);
}

const std::string k5 = "Hii Iphon 5...", k5s = "Hii Iphon 5s...", k4 = "Hii Iphon 4...", k6 = "Hii Iphon 6...",
                  kScale = "scale Here Change...";

// Each small size is listed in both orientations. 640x1137 is one pixel taller than a listed size
// and must get no class, which pins an exact match rather than a range.
INSTANTIATE_TEST_SUITE_P(
    Screens, DisplayClass,
    ::testing::Values(Display_Case{{320, 568}, true, false, 0.8f, {k5, kScale}},
                      Display_Case{{568, 320}, true, false, 0.8f, {k5, kScale}},
                      Display_Case{{640, 1136}, true, false, 0.8f, {k5s, kScale}},
                      Display_Case{{1136, 640}, true, false, 0.8f, {k5s, kScale}},
                      Display_Case{{960, 640}, true, true, 0.8f, {k4, kScale, kScale}},
                      Display_Case{{640, 960}, true, true, 0.8f, {k4, kScale, kScale}},
                      Display_Case{{960, 1704}, true, false, 0.8f, {k6, kScale}},
                      Display_Case{{1704, 960}, true, false, 0.8f, {k6, kScale}},
                      Display_Case{{768, 1024}, false, false, 1.0f, {}},
                      Display_Case{{1536, 2048}, false, false, 1.0f, {}},
                      Display_Case{{640, 1137}, false, false, 1.0f, {}}));

// ---------------------------------------------------------------- launch

TEST_F(GameApp, LaunchStartsServicesMusicAndTheSplashInOrder) {
    Launch();
    // Operation and argument are compared as one ordered list, so an ad shown during launch would
    // fail here as well as a preload out of turn.
    std::vector<std::pair<std::string, std::string>> calls;
    for (auto& c : engine_->services().calls()) calls.push_back({c.op, c.arg});
    const std::vector<std::pair<std::string, std::string>> want = {
        {"rating_init", ""}, {"ads_init", ""}, {"ad_preload", "home"}, {"ad_preload", "gameover"}, {"ad_preload", "rewarded"}};
    EXPECT_EQ(calls, want);

    const fw::MusicState& m = engine_->audio().music();
    EXPECT_EQ(m.name, "velmoth_BG.mp3");
    EXPECT_TRUE(m.loop);
    EXPECT_FLOAT_EQ(m.volume, 0.2f);
    EXPECT_FALSE(engine_->director().isDisplayStats());
    EXPECT_DOUBLE_EQ(engine_->director().getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(Scene_Name(), "Splace_Screen");
    EXPECT_TRUE(engine_->audio().sounds().empty());

    fw::SurfaceAttrs a = fw::Application::surfaceAttrs();
    EXPECT_EQ(std::vector<int>({a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
              std::vector<int>({8, 8, 8, 8, 24, 8}));
}

TEST_F(GameApp, LaunchMakesAViewWhenThereIsNone) {
    // Set up by hand instead of through Launch, so that the app starts on an engine that has been
    // given no view. The screen size then comes from cfg.screen, and the display flag must still
    // follow it.
    Reset_Process_Values();
    fw::EngineConfig cfg;
    cfg.assetDir = FW_TEST_ASSETS;
    cfg.screen = {640, 1136};
    engine_ = std::make_unique<fw::Engine>(cfg);
    app_ = std::make_unique<AppDelegate>();
    ASSERT_TRUE(app_->applicationDidFinishLaunching());
    ASSERT_NE(engine_->director().getOpenGLView(), nullptr);
    EXPECT_EQ(engine_->director().getOpenGLView()->name(), "Frostwick");
    EXPECT_TRUE(isIphon5);
    EXPECT_EQ(engine_->director().getWinSize(), fw::Size(768, 1024));
}

TEST_F(GameApp, BackgroundOnlyStopsTheFrameLoop) {
    Launch();
    // One second runs, five pass while stopped, and one more runs, which makes the two seconds the
    // splash needs. If the stopped time counted, the menu would already be up at the first scene
    // check.
    engine_->advance(1.0);
    app_->applicationDidEnterBackground();
    EXPECT_FALSE(engine_->director().isAnimating());
    engine_->advance(5.0);
    EXPECT_EQ(Scene_Name(), "Splace_Screen");  // nothing ran meanwhile
    EXPECT_FLOAT_EQ(engine_->audio().music().volume, 0.2f);
    app_->applicationWillEnterForeground();
    EXPECT_TRUE(engine_->director().isAnimating());
    engine_->advance(1.0);
    EXPECT_EQ(Scene_Name(), "Main_Screen");
    EXPECT_EQ(engine_->audio().music().name, "velmoth_BG.mp3");
    EXPECT_FLOAT_EQ(engine_->audio().music().volume, 0.2f);
}

// ---------------------------------------------------------------- layout

struct Factor_Case {
    fw::Size win;
    float posx, posy;
};

TEST(GameLayout, FactorsFollowTheWindow) {
    // Portrait windows are measured against 768x1024 and landscape ones against 1024x768, so
    // turning a window keeps its factors. A square one is measured against 1024 on both axes: 512
    // / 1024 = 0.5. The axes are independent: 384x1024 gives 384 / 768 = 0.5 and 1.
    const Factor_Case cases[] = {{{768, 1024}, 1, 1},   {{1024, 768}, 1, 1},     {{1536, 2048}, 2, 2},
                                 {{1024, 1024}, 1, 1},  {{512, 512}, 0.5f, 0.5f}, {{384, 1024}, 0.5f, 1},
                                 {{2048, 1536}, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.win.width << "x" << c.win.height);
        EXPECT_FLOAT_EQ(POSX_For(c.win), c.posx);
        EXPECT_FLOAT_EQ(POSY_For(c.win), c.posy);
    }
}

TEST_F(GameApp, LayoutRulesOnASmallDisplay) {
    Launch({640, 1136});  // Scale_XY 0.8
    // Only the height takes Scale_XY: 0.5 * 0.8 = 0.4, while the width stays 0.5.
    EXPECT_EQ(Button_Scale(1.0f), fw::Vec2(1.0f, 0.8f));
    EXPECT_EQ(Button_Scale(0.5f), fw::Vec2(0.5f, 0.4f));

    auto layer = fw::Layer::create();
    auto bg = fw::Sprite::create("LS_BG.png");
    layer->addChild(bg);
    Fill_Background(bg.get());
    EXPECT_EQ(bg->getPosition(), fw::Vec2(384, 512));
    // The layer is squeezed to 0.78 in height and the background stretched by 1.285 to make up for
    // it: 0.78 * 1.285 is about 1.002, so the picture keeps its height while the layer's other
    // children get flatter.
    Tall_Display_Fit(layer.get(), bg.get());
    EXPECT_EQ(layer->getPosition(), fw::Vec2(0, 113));
    EXPECT_FLOAT_EQ(layer->getScaleY(), 0.78f);
    EXPECT_FLOAT_EQ(layer->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(bg->getScaleY(), 1.285f);

    Park(bg.get());
    EXPECT_EQ(bg->getPosition(), fw::Vec2(1e8f, 1e8f));

    // Coordinates are rounded to the nearest whole number, not cut off: 200.6 becomes 201. The
    // test reads the newest log line, so nothing else may log in between.
    Log_Touch_Position({100.4f, 200.6f});
    EXPECT_EQ(engine_->logger().lines().back().text, "Vec2(POSX*100,POSY*201)");
}

// Covers the variable when unset, set and empty. The address has to be looked up anew after each
// change, since all three answers are expected within one process. The variable is cleared first
// so that a value from the shell can't decide the result, and last so that later tests don't see
// it.
TEST(GameAds, StoreAddressIsASettingWithADefault) {
    ::unsetenv("FROSTWICK_STORE_URL");
    EXPECT_EQ(Ads::Store_Url(), Ads::kDefault_Store_Url);
    ::setenv("FROSTWICK_STORE_URL", "https://example.org/maker", 1);
    EXPECT_EQ(Ads::Store_Url(), "https://example.org/maker");
    // Set but empty: no address (the platform then opens nothing and says why).
    ::setenv("FROSTWICK_STORE_URL", "", 1);
    EXPECT_EQ(Ads::Store_Url(), "");
    ::unsetenv("FROSTWICK_STORE_URL");
}

// ---------------------------------------------------------------- splash

TEST_F(GameApp, SplashHandsOverOnceAtTwoSecondsWithoutAFade) {
    Launch();
    // The cast gives null if another scene is up, and the assert then stops the test before the
    // pointer is used. The raw pointer doesn't keep the splash alive, so its checks come before
    // the handover.
    auto* splash = dynamic_cast<Splace_Screen*>(Scene_Object());
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(engine_->particles().definitionCount(), 1u) << "the menu's effect is left to the menu's build";
    // The fit, on a display that is not a small one.
    EXPECT_EQ(splash->getPosition(), fw::Vec2(0, 113));
    EXPECT_FLOAT_EQ(splash->getScaleY(), 0.78f);
    EXPECT_FLOAT_EQ(splash->BG_Sprite->getScaleY(), 1.285f);
    EXPECT_FLOAT_EQ(splash->BG_Sprite->getScaleX(), 1.0f);
    // Scale_XY is 1 on this 768x1024 screen, so the logo's 0.8 doesn't come from the display
    // class.
    EXPECT_FLOAT_EQ(splash->Logo_Sprite->getScaleY(), 0.8f);
    EXPECT_EQ(splash->Logo_Sprite->getPosition(), fw::Vec2(384, 512));
    EXPECT_EQ(splash->BG_Sprite->getName(), "BG_Sprite");
    EXPECT_EQ(splash->Logo_Sprite->getName(), "Logo_Sprite");

    // Touches and the back key do nothing during the splash.
    engine_->advance(1.0);
    // The touch lands on the centre of the logo.
    engine_->events().touchDown(0, {384, 512});
    engine_->events().touchUp(0, {384, 512});
    engine_->events().keyReleased(fw::kKeyBack);
    EXPECT_FALSE(engine_->director().hasEnded());
    EXPECT_TRUE(engine_->audio().sounds().empty());

    engine_->advance(1.0 - fw::Engine::kFrame);  // 2 s less one frame
    EXPECT_EQ(Scene_Name(), "Splace_Screen");
    engine_->advance(fw::Engine::kFrame);
    EXPECT_EQ(Scene_Name(), "Main_Screen");
    // A fade would still be running in the frame that changed the scene, so false here shows a
    // direct switch.
    EXPECT_FALSE(engine_->director().isInTransition());

    // Ten more seconds leave room for a two-second timer that wrongly repeats. The scene name
    // alone would hide a second handover to the menu, so the home ads shown are counted too:
    // exactly one.
    engine_->advance(10.0);
    EXPECT_EQ(Scene_Name(), "Main_Screen");
    int homeAds = 0;
    for (auto& c : engine_->services().calls()) homeAds += c.op == "ad_show" && c.arg == "home";
    EXPECT_EQ(homeAds, 1);
}

}  // namespace
