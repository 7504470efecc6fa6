// The main menu, the mode selection and the placeholder stages, driven through
// the real launch on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "game/app/AppDelegate.h"
#include "game/app/ads.h"
#include "game/app/globals.h"
#include "game/scenes/Level_Screen.h"
#include "game/scenes/Main_Screen.h"
#include "game/stages/Cake_Making.h"
#include "game/stages/Decoration_View.h"
#include "game_fixture.h"

namespace {

using namespace frostwick;

// Drives the game by touches and the back key, and checks what can be observed afterwards: the
// running scene, sprite state, requested sounds, service calls, log lines, and whether touch and
// keys are on. Each test starts with Launch_To_Menu, and those about later scenes go on through
// Menu_To_Level, so their waits count from the moment those helpers return. Nothing moves unless
// the engine is advanced, which lets a test stop one frame before an event and then step onto it.
// The sound list, log and service calls keep growing while an engine lives, so tests take a mark
// first or launch afresh for each case.
class GameMenus : public fwtest::LaunchTest {
protected:
    // Launches and waits for the menu (built 2 s after launch).
    void Launch_To_Menu(fw::Size screen = {768, 1024}, std::unique_ptr<fw::AudioBackend> audio = nullptr) {
        ::unsetenv("FROSTWICK_STORE_URL");
        // The backend has to be handed over here, because the engine is built inside Boot and the
        // launch on the next line already runs on it.
        Boot(screen, std::move(audio));
        ASSERT_TRUE(app_->applicationDidFinishLaunching());
        engine_->advance(2.0);
        ASSERT_EQ(Scene_Name(), "Main_Screen");
        menu_built_ = engine_->time();
    }
    // Down, one frame, up: as the replay driver's tap.
    void Tap(fw::Vec2 p) {
        // The frame between down and up counts in later waits: an event due 0.4 s after the touch
        // is only 0.4 s minus one frame away when Tap returns.
        engine_->events().touchDown(0, p);
        engine_->advance(kFrame);
        engine_->events().touchUp(0, p);
    }
    // From the menu through the play button to a running mode selection with touch on.
    void Menu_To_Level() {
        // Touch comes on 1 s after the menu is built, so 1.5 s is late enough for the tap to
        // count.
        engine_->advance(1.5);
        Tap({126, 614});
        // The play button changes the scene 1 s after the touch, and the mode selection turns
        // touch on about 1 s after that; the extra 0.1 s steps past that moment. The mode
        // selection is therefore roughly 1.1 s old when this helper returns.
        engine_->advance(1.0 + 1.1);
        ASSERT_EQ(Scene_Name(), "Level_Screen");
        ASSERT_TRUE(Touch_On());
    }

    // Engine time when Launch_To_Menu found the menu running. Entry sounds are measured from here,
    // not from the launch 2 s earlier.
    double menu_built_ = 0;
};

// Rest places in design coordinates, not window pixels: the same values are tapped with a 768x1024
// window and with a 640x1136 one.
const fw::Vec2 kSound{679, 705}, kRate{585, 583}, kMore{687, 496}, kPlay{126, 614}, kTitle{377, 880};
const fw::Vec2 kHome{66, 947}, kIcon0{567, 768}, kIcon1{234, 340};

// ---------------------------------------------------------------- main menu

TEST_F(GameMenus, MenuEntryTimingsSoundsAndRestPlaces) {
    Launch_To_Menu();
    auto* m = Scene_As<Main_Screen>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Calls("ad_show", "home"), 1);
    EXPECT_FALSE(Touch_On());
    EXPECT_FALSE(m->isKeypadEnabled());
    // The title starts above the 1024-high design area and drops to y 880, while the play button
    // stays in place and grows from scale 0.
    EXPECT_EQ(m->Title_Sprite->getPosition(), fw::Vec2(377, 1500));
    EXPECT_EQ(m->Play_Button->getScaleX(), 0.0f);
    EXPECT_EQ(m->Play_Particle->getPosition(), kParked);
    EXPECT_FALSE(m->Play_Particle->isActive());
    EXPECT_EQ(m->Play_Particle->getLocalZOrder(), 10);

    // Touch and keys are switched on separately, touch after 1 s and keys after 2 s, so the state
    // between the two is checked as well.
    engine_->advance(1.0);
    EXPECT_TRUE(Touch_On());
    EXPECT_FALSE(m->isKeypadEnabled());
    engine_->advance(1.0);
    EXPECT_TRUE(m->isKeypadEnabled());
    engine_->advance(2.1);  // every button has arrived and rests between its hops

    // "Tool entry.mp3": title and sound button together, then rate at 1 s, more apps at 2 s.
    std::vector<double> entry;
    for (auto& s : engine_->audio().sounds()) {
        EXPECT_EQ(s.name, "Tool entry.mp3");
        entry.push_back(s.t - menu_built_);
    }
    // Fatal on a mismatch, because the loop below reads entries 0 to 3 without checking the size.
    ASSERT_EQ(entry.size(), 4u);
    const double want[4] = {0, 0, 1, 2};
    // Timed calls run on frame steps, so a sound may come up to a frame away from its nominal
    // second; one and a half frames allow for that.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(entry[i], want[i], 1.5 * kFrame) << i;

    EXPECT_EQ(m->Title_Sprite->getPosition(), fw::Vec2(377, 880));
    EXPECT_EQ(m->Sound_Button->getPosition(), kSound);
    EXPECT_EQ(m->Rate_Button->getPosition(), kRate);
    EXPECT_EQ(m->MoreApps_Button->getPosition(), kMore);
    EXPECT_EQ(m->Play_Button->getPosition(), kPlay);
    EXPECT_FLOAT_EQ(m->Play_Button->getScaleY(), 1.0f);
    EXPECT_EQ(m->BG_Sprite->getPosition(), fw::Vec2(384, 580));
    for (fw::Node* n : {(fw::Node*)m->Title_Sprite, (fw::Node*)m->Play_Button, (fw::Node*)m->Sound_Button,
                        (fw::Node*)m->Rate_Button, (fw::Node*)m->MoreApps_Button})
        EXPECT_GE(n->getNumberOfRunningActions(), 1) << n->getName() << " has its idle loop";
}

TEST_F(GameMenus, ButtonsAreFlatterOnSmallDisplays) {
    Launch_To_Menu({640, 1136});
    auto* m = Scene_As<Main_Screen>();
    EXPECT_FLOAT_EQ(m->Sound_Button->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(m->Sound_Button->getScaleY(), 0.8f);
    // The sound button has its final scale from the start, but the play button grows from 0 and
    // can only be measured once it has finished.
    engine_->advance(1.5);
    EXPECT_FLOAT_EQ(m->Play_Button->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(m->Play_Button->getScaleY(), 0.8f);
    // The title starts unflattened and rests flattened after its first tap.
    EXPECT_FLOAT_EQ(m->Title_Sprite->getScaleY(), 1.0f);
    Tap(kTitle);
    // Opacity 250 is how a pressed button shows from outside that its pulse is running; it returns
    // to 255 when the pulse ends. Several tests below rely on this pair of values.
    EXPECT_EQ(m->Title_Sprite->getOpacity(), 250);
    EXPECT_TRUE(Sounds_From(4).empty()) << "the title's start voice is the empty name";
    engine_->advance(0.25);
    EXPECT_EQ(m->Title_Sprite->getOpacity(), 255);
    EXPECT_FLOAT_EQ(m->Title_Sprite->getScaleY(), 0.8f);
    EXPECT_FALSE(engine_->director().isInTransition());
}

TEST_F(GameMenus, TouchesWaitOneSecondAndTheBackKeyTwo) {
    Launch_To_Menu();
    engine_->advance(0.5);
    // At 0.5 s the two entry sounds of time 0 are already in the list and the next is due at 1 s,
    // so any sound after this mark would have to come from the tap or the key.
    size_t mark = Sound_Mark();
    Tap(kPlay);
    Back_Key();
    EXPECT_TRUE(Sounds_From(mark).empty());
    EXPECT_FALSE(engine_->director().hasEnded());
    engine_->advance(1.0);  // 1.5 s: touch on, keys not yet
    Back_Key();
    EXPECT_FALSE(engine_->director().hasEnded());
    EXPECT_EQ(Scene_Name(), "Main_Screen");
    engine_->advance(0.6);
    Back_Key();
    EXPECT_TRUE(engine_->director().hasEnded());
    // Ending the game turns off both inputs but leaves the menu as the running scene, which is why
    // it can still be queried here.
    EXPECT_FALSE(Touch_On());
    ASSERT_NE(Scene_As<Main_Screen>(), nullptr);
    EXPECT_FALSE(Scene_As<Main_Screen>()->isKeypadEnabled());
}

TEST_F(GameMenus, SoundButtonTogglesBothVolumesAndIgnoresTapsDuringItsPulse) {
    Launch_To_Menu();
    auto* m = Scene_As<Main_Screen>();
    engine_->advance(1.5);
    size_t mark = Sound_Mark();

    Tap(kSound);
    EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
    EXPECT_EQ(isMusic, 0);
    EXPECT_EQ(m->Sound_Button->getFile(), "MS_Saund_Off.png");
    EXPECT_EQ(m->Sound_Button->getOpacity(), 250);
    EXPECT_FLOAT_EQ(engine_->audio().getBackgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(engine_->audio().getEffectsVolume(), 0.0f);
    EXPECT_TRUE(Touch_On());
    EXPECT_EQ(engine_->audio().music().name, "velmoth_BG.mp3") << "the music keeps running";

    Tap(kSound);  // still pulsing
    EXPECT_EQ(isMusic, 0);
    // The sound list records requests whatever the volume is, so an unchanged count shows that the
    // second tap was ignored and not merely silent.
    EXPECT_EQ(Sounds_From(mark).size(), 1u);

    engine_->advance(0.25);
    EXPECT_EQ(m->Sound_Button->getOpacity(), 255);
    Tap(kSound);
    EXPECT_EQ(isMusic, 1);
    EXPECT_EQ(m->Sound_Button->getFile(), "MS_Saund_On.png");
    EXPECT_FLOAT_EQ(engine_->audio().getBackgroundMusicVolume(), 0.2f);
    EXPECT_FLOAT_EQ(engine_->audio().getEffectsVolume(), 1.0f);
    // Timing keeps this count exact: 1.5 s, three taps of one frame each and 0.25 s make about 1.8
    // s, just before the last entry sound at 2 s. Longer waits in this test would add that sound
    // to the count.
    EXPECT_EQ(Sounds_From(mark).size(), 2u);
}

// What reaches the backend, in order.
class Order_Audio : public fw::AudioBackend {
public:
    // Writes into a vector held by the test, since the backend itself is handed over to the engine
    // and the test keeps no pointer to it.
    explicit Order_Audio(std::vector<std::string>* out) : out_(out) {}
    int playEffect(const std::string& path, bool, float, float, float) override {
        // Keeps only the file name. For a path without a slash, find_last_of gives npos, npos + 1
        // wraps to 0, and the whole string is kept.
        out_->push_back("play " + path.substr(path.find_last_of('/') + 1));
        return 1;
    }
    // Effects are expected at 0 or 1, so no decimals are needed; the music level is 0.2 and would
    // read as 0 without the one decimal used below.
    void setEffectVolume(float v) override { out_->push_back(fw::format("effects %.0f", v)); }
    void setMusicVolume(float v) override { out_->push_back(fw::format("music %.1f", v)); }

private:
    std::vector<std::string>* out_;
};

// The sound button's tap is heard at the volume in force before the switch:
// switching off, it still sounds; switching on, it does not.
TEST_F(GameMenus, SoundButtonTapPlaysBeforeTheVolumesChange) {
    std::vector<std::string> heard;
    Launch_To_Menu({768, 1024}, std::make_unique<Order_Audio>(&heard));
    engine_->advance(1.5);
    // Drops what the launch and the entry sounds sent, so that the comparison below sees the tap
    // alone.
    heard.clear();
    Tap(kSound);
    EXPECT_EQ(heard, (std::vector<std::string>{"play tap button.mp3", "music 0.0", "effects 0"}));
    // Long enough for the pulse to end, since a tap during it is ignored, and short enough to stay
    // before the entry sound at 2 s.
    engine_->advance(0.3);
    heard.clear();
    Tap(kSound);
    EXPECT_EQ(heard, (std::vector<std::string>{"play tap button.mp3", "music 0.2", "effects 1"}));
}

TEST_F(GameMenus, SoundSettingSurvivesARebuildOfTheMenu) {
    Launch_To_Menu();
    engine_->advance(1.5);
    Tap(kSound);  // off
    ASSERT_EQ(isMusic, 0);
    // The first round comes back to the menu with sound off and then turns it on, so the second
    // round checks the other setting by the same route.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "sound off" : "sound on");
        Menu_To_Level();
        engine_->advance(0.5);  // the home button has arrived
        Tap(kHome);
        engine_->advance(0.5);
        ASSERT_EQ(Scene_Name(), "Main_Screen");
        auto* m = Scene_As<Main_Screen>();
        if (round == 0) {
            EXPECT_EQ(m->Sound_Button->getFile(), "MS_Saund_Off.png");
            EXPECT_FLOAT_EQ(engine_->audio().getBackgroundMusicVolume(), 0.0f);
            EXPECT_FLOAT_EQ(engine_->audio().getEffectsVolume(), 0.0f);
            // The menu appears 0.4 s after the home button is touched, so it is only about 0.1 s
            // old here. Another 1.5 s brings it past the second at which it accepts touches.
            engine_->advance(1.5);
            Tap(kSound);  // on again
            ASSERT_EQ(isMusic, 1);
        } else {
            EXPECT_EQ(m->Sound_Button->getFile(), "MS_Saund_On.png");
            EXPECT_FLOAT_EQ(engine_->audio().getBackgroundMusicVolume(), 0.2f);
            EXPECT_FLOAT_EQ(engine_->audio().getEffectsVolume(), 1.0f);
        }
    }
    // One for the launch and one for each of the two returns to the menu.
    EXPECT_EQ(Calls("ad_show", "home"), 3);
}

struct Service_Case {
    const char* button;
    fw::Vec2 at;  // its rest place
    const char* op;
    std::string arg;
    double wait;  // after the menu's build: arrived, or still flying in (rate 1-2 s, more apps 2-3 s)
};

TEST_F(GameMenus, RateAndMoreAppsCallOutFourTenthsLaterWithTouchBackOn) {
    const Service_Case cases[] = {
        {"Rate_Button", kRate, "rating_prompt", "true", 3.2},
        {"MoreApps_Button", kMore, "open_url", Ads::kDefault_Store_Url, 3.2},  // arrives last, at 3 s
        {"Rate_Button", kRate, "rating_prompt", "true", 1.5},
        {"MoreApps_Button", kMore, "open_url", Ads::kDefault_Store_Url, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " at " + std::to_string(c.wait));
        Launch_To_Menu();
        engine_->advance(c.wait);
        auto* button = dynamic_cast<fw::Sprite*>(Scene_Object()->getChildByName(c.button));
        ASSERT_NE(button, nullptr);
        // Fits the waits in the table: 3.2 s is after both arrivals, while 1.5 s and 2.5 s fall
        // inside the flights. The rate button lands at 2 s already, so a case for it between 2 and
        // 3 s would need a different condition.
        const bool flying = c.wait < 3;
        const fw::Vec2 at = flying ? button->getPosition() : c.at;
        if (flying) {
            // The buttons fly in from the right, so a larger x means not yet landed. The margin
            // makes sure the touch is aimed at a moving button and not at one that has almost
            // arrived.
            ASSERT_GT(at.x, c.at.x + 20) << "still on its way";
        }
        size_t mark = Sound_Mark();
        // Uses touchDown directly, not Tap, so that no frame passes between reading the position
        // and touching it, and the 0.4 s can be counted from the touch itself.
        engine_->events().touchDown(0, at);
        EXPECT_FALSE(Touch_On());
        EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
        EXPECT_EQ(button->getOpacity(), 250);
        // Stops one frame short of the call. The finger is lifted there, and the call must still
        // wait for the last frame, so it depends on the time since the touch and not on the
        // release.
        engine_->advance(0.4 - kFrame);
        engine_->events().touchUp(0, at);
        EXPECT_EQ(Calls(c.op, c.arg), 0);
        EXPECT_FALSE(Touch_On());
        engine_->advance(kFrame);
        EXPECT_EQ(Calls(c.op, c.arg), 1);
        EXPECT_TRUE(Touch_On());
        EXPECT_EQ(button->getOpacity(), 255);
        EXPECT_EQ(Scene_Name(), "Main_Screen");
        engine_->advance(1.0);
        // The press must not cancel the flight. Touched at 1.5 s, the rate button is checked at
        // 2.9 s, past its landing at 2 s; more apps is checked at 3.9 s, past 3 s.
        EXPECT_EQ(button->getPositionX(), c.at.x) << "it lands all the same";
        // Ends this launch so that the next case starts with empty call and sound lists. The
        // framework calls TearDown once more after the test, which is harmless because it checks
        // for an engine first.
        TearDown();
    }
}

TEST_F(GameMenus, PlayBurstsAndFadesToTheModeSelection) {
    Launch_To_Menu();
    auto* m = Scene_As<Main_Screen>();
    engine_->advance(1.2);  // still growing in: the play button reacts anyway
    size_t mark = Sound_Mark();
    engine_->events().touchDown(0, kPlay);
    EXPECT_EQ(Sounds_From(mark), (std::vector<std::string>{"tap button.mp3", "Correct Put.mp3"}));
    EXPECT_FALSE(Touch_On());
    EXPECT_EQ(m->Play_Particle->getPosition(), kPlay);
    EXPECT_TRUE(m->Play_Particle->isActive());
    engine_->advance(1.0 - kFrame);
    EXPECT_EQ(Scene_Name(), "Main_Screen");
    // The first frame reaches the full second and the other is a margin, after which the fade must
    // be under way.
    engine_->advance(2 * kFrame);
    EXPECT_EQ(Scene_Name(), "Level_Screen");
    EXPECT_TRUE(engine_->director().isInTransition());
    EXPECT_EQ(Calls("ad_show", "gameover"), 1);
    EXPECT_FALSE(Touch_On());
    // The new scene is about one frame old before this step, so 0.9 s stays below its 1 s touch
    // timer and the 0.2 s that follow cross it.
    engine_->advance(0.9);
    EXPECT_FALSE(Touch_On()) << "off until the mode selection's own timer";
    engine_->advance(0.2);
    EXPECT_TRUE(Touch_On());
    EXPECT_FALSE(engine_->director().isInTransition());
}

// ---------------------------------------------------------------- mode selection

TEST_F(GameMenus, ModeSelectionEntryAndIdlePulse) {
    Launch_To_Menu({640, 1136});
    Menu_To_Level();
    auto* l = Scene_As<Level_Screen>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Home_Button->getPosition(), kHome);
    EXPECT_EQ(l->Mode_Icon[0]->getPosition(), kIcon0);
    EXPECT_EQ(l->Mode_Icon[1]->getPosition(), kIcon1);
    EXPECT_EQ(l->Mode_Icon[0]->getName(), "Mode_Icon[0]");
    EXPECT_EQ(l->Mode_Index, 0);
    EXPECT_FLOAT_EQ(l->Home_Button->getScaleY(), 0.8f);
    EXPECT_EQ(l->Play_Particle->getPosition(), kParked);
    EXPECT_EQ(l->Play_Particle->getLocalZOrder(), 10);
    int entries = 0;
    for (auto& s : engine_->audio().sounds()) entries += s.name == "Tool entry.mp3";
    // Four from the menu and one from the mode selection. The menu's last one, due at 2 s, is
    // included because play is tapped at 1.5 s and the scene changes only at about 2.5 s.
    EXPECT_EQ(entries, 4 + 1);
    // The pulses keep running: both icons shrink towards 0.7 within each cycle.
    float low0 = 1, low1 = 1;
    // Samples the scale on every frame for 3 s. The lowest point can fall between two frames, so
    // the minimum is compared with a tolerance.
    for (int f = 0; f < 180; ++f) {
        engine_->advance(kFrame);
        low0 = std::min(low0, l->Mode_Icon[0]->getScaleX());
        low1 = std::min(low1, l->Mode_Icon[1]->getScaleX());
    }
    EXPECT_NEAR(low0, 0.7f, 0.02f);
    EXPECT_NEAR(low1, 0.7f, 0.02f);
    EXPECT_GE(l->Mode_Icon[0]->getScaleX(), 0.7f - 1e-4f);
}

struct Mode_Case {
    fw::Vec2 at;
    int index;
    const char* next;
};

TEST_F(GameMenus, ModeIconsOpenTheirStage) {
    const Mode_Case cases[] = {{kIcon0, 0, "Cake_Making"}, {kIcon1, 1, "Decoration_View"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        Launch_To_Menu();
        Menu_To_Level();
        auto* l = Scene_As<Level_Screen>();
        size_t mark = Sound_Mark();
        engine_->events().touchDown(0, c.at);
        EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"Correct Put.mp3"});
        EXPECT_EQ(l->Mode_Index, c.index);
        EXPECT_FALSE(Touch_On());
        // The burst is expected where the tapped icon is, having been parked until now.
        EXPECT_EQ(l->Play_Particle->getPosition(), l->Mode_Icon[c.index]->getPosition());
        EXPECT_TRUE(l->Play_Particle->isActive());
        engine_->events().touchUp(0, c.at);
        Tap(kHome);  // ignored: touch is off
        EXPECT_EQ(Sounds_From(mark).size(), 1u);
        engine_->advance(0.4);
        EXPECT_EQ(Scene_Name(), c.next);
        EXPECT_TRUE(engine_->director().isInTransition());
        TearDown();
    }
}

TEST_F(GameMenus, HomeButtonAndBackKeyReturnToTheMenu) {
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "back key" : "home button");
        Launch_To_Menu();
        Menu_To_Level();
        size_t mark = Sound_Mark();
        // Menu_To_Level leaves the scene about 1.1 s old, so one more second brings it past the 2
        // s.
        if (key) {
            engine_->advance(1.0);  // key input is on 2 s after the build
            Back_Key();
            EXPECT_TRUE(Sounds_From(mark).empty());
            EXPECT_EQ(Scene_Name(), "Main_Screen");
        } else {
            Tap(kHome);
            EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
            // Tap has already used one frame, so this ends one frame before the 0.4 s at which the
            // home button changes the scene.
            engine_->advance(0.4 - 2 * kFrame);
            EXPECT_EQ(Scene_Name(), "Level_Screen");
            engine_->advance(kFrame);
            EXPECT_EQ(Scene_Name(), "Main_Screen");
        }
        EXPECT_TRUE(engine_->director().isInTransition());
        EXPECT_FALSE(Touch_On());
        // On a menu that accepts keys this would end the game; the new menu has them off until 2 s
        // after it is built.
        Back_Key();  // during the fade: nothing
        EXPECT_FALSE(engine_->director().hasEnded());
        TearDown();
    }
}

TEST_F(GameMenus, ATouchOutsideTheButtonsDoesNothing) {
    Launch_To_Menu();
    Menu_To_Level();
    size_t mark = Sound_Mark();
    Tap({700, 100});
    Tap({384, 560});
    // Buttons act 0.4 s after the touch, so a full second would also reveal a delayed scene
    // change.
    engine_->advance(1.0);
    EXPECT_TRUE(Sounds_From(mark).empty());
    EXPECT_TRUE(Touch_On());
    EXPECT_EQ(Scene_Name(), "Level_Screen");
}

// ---------------------------------------------------------------- placeholder stages

struct Stage_Case {
    fw::Vec2 icon;
    fw::Vec2 back;
    const char* stage;
};

TEST_F(GameMenus, StagesGoBackToTheModeSelection) {
    const Stage_Case cases[] = {{kIcon0, {66, 947}, "Cake_Making"}, {kIcon1, {66, 693}, "Decoration_View"}};
    for (const auto& c : cases) {
        for (bool key : {false, true}) {
            SCOPED_TRACE(std::string(c.stage) + (key ? " back key" : " back button"));
            Launch_To_Menu();
            Menu_To_Level();
            Tap(c.icon);
            // The stage opens 0.4 s after the icon is touched and accepts touches about 1 s later.
            engine_->advance(0.4 + 1.1);
            ASSERT_EQ(Scene_Name(), c.stage);
            ASSERT_TRUE(Touch_On());
            auto* button = dynamic_cast<fw::Sprite*>(Scene_Object()->getChildByName("Back_Button"));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->getFile(), "Btn_Next.png");
            EXPECT_LT(button->getScaleX(), 0.0f) << "mirrored";
            size_t mark = Sound_Mark();
            if (key) {
                engine_->advance(1.0);
                Back_Key();
                EXPECT_FALSE(Touch_On());
            } else {
                Tap(c.back);
                EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
                EXPECT_FALSE(Touch_On());
                engine_->advance(0.2);
                // Halfway through the press the picture is smaller but still mirrored: the pulse
                // has to keep the negative sign, or the arrow would flip while pressed.
                EXPECT_NEAR(button->getScaleX(), -0.9f, 0.01f);
                EXPECT_EQ(Scene_Name(), c.stage);
                engine_->advance(0.2);
            }
            EXPECT_EQ(Scene_Name(), "Level_Screen");
            EXPECT_TRUE(engine_->director().isInTransition());
            // The mode selection shows this ad each time it is entered: once from the menu and
            // once on the way back from the stage.
            EXPECT_EQ(Calls("ad_show", "gameover"), 2);
            TearDown();
        }
    }
}

TEST_F(GameMenus, PraisePlaysOnlyTheSevenVoices) {
    Launch_To_Menu();
    const std::vector<std::string> voices = {"NiceOne.mp3",   "Well_Done.mp3", "YouRock.mp3", "correct.mp3",
                                             "Excellent.mp3", "Fantastic.mp3", "Great.mp3"};
    size_t mark = Sound_Mark(), logMark = engine_->logger().lines().size();
    // No frame passes in this loop, so no timed sound can mix in. If the voices come up about
    // equally often, each is expected some 50 times, and a missing one is hardly chance.
    for (int i = 0; i < 350; ++i) Play_Appreciation();
    auto played = Sounds_From(mark);
    ASSERT_EQ(played.size(), 350u);
    for (const auto& v : voices) EXPECT_NE(std::find(played.begin(), played.end(), v), played.end()) << v;
    // Together with the loop above this checks both directions: every voice occurs, and nothing
    // else does.
    for (const auto& p : played) EXPECT_NE(std::find(voices.begin(), voices.end(), p), voices.end()) << p;
    const auto& lines = engine_->logger().lines();
    for (size_t i = logMark; i < lines.size(); ++i) EXPECT_EQ(lines[i].text, "Appriciation....");
    EXPECT_EQ(lines.size() - logMark, 350u);
}

TEST_F(GameMenus, EveryTouchEndLogsItsPosition) {
    Launch_To_Menu();
    engine_->advance(1.5);
    engine_->events().touchDown(0, {300.4f, 150.6f});
    engine_->events().touchUp(0, {300.4f, 150.6f});
    // The position is rounded, not cut off: 150.6 is logged as 151, while 300.4 becomes 300.
    EXPECT_EQ(engine_->logger().lines().back().text, "Vec2(POSX*300,POSY*151)");
}

}  // namespace
