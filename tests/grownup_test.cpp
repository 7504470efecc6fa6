// The grown-up check in front of the more-apps button's address, driven through the
// real launch and menu on the virtual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "engine/grownup.h"
#include "engine/platform/system_services.h"
#include "game/app/ads.h"
#include "game/app/globals.h"
#include "game/scenes/Level_Screen.h"
#include "game_fixture.h"

namespace {

using namespace frostwick;
using fw::GrownUpCheck;

const fw::Vec2 kMore{687, 496}, kSound{679, 705};
const std::string kStore = Ads::kDefault_Store_Url;

class GrownUp : public fwtest::LaunchTest {
public:  // the case tables call the helpers
    // The menu with every button in place, touch on.
    void Launch_To_Menu(std::unique_ptr<fw::Services> services = nullptr) {
        ::unsetenv("FROSTWICK_STORE_URL");
        Make_Engine();
        if (services) {
            // The same engine, with the services under test.
            fw::EngineConfig cfg = engine_->config();
            engine_.reset();
            engine_ = std::make_unique<fw::Engine>(cfg, nullptr, std::move(services));
            engine_->director().setOpenGLView(std::make_unique<fw::View>("Frostwick", fw::Size(768, 1024)));
        }
        // Also in a build made without it (FW_NO_GROWNUP_CHECK).
        engine_->services().setGrownUpCheck(true);
        app_ = std::make_unique<AppDelegate>();
        ASSERT_TRUE(app_->applicationDidFinishLaunching());
        engine_->advance(2.0 + 3.2);
        ASSERT_EQ(Scene_Name(), "Main_Screen");
        ASSERT_TRUE(Touch_On());
    }
    void Tap(fw::Vec2 p, int id = 0) {
        engine_->events().touchDown(id, p);
        engine_->advance(kFrame);
        engine_->events().touchUp(id, p);
    }
    GrownUpCheck* Panel() const { return dynamic_cast<GrownUpCheck*>(engine_->director().getOverlay().get()); }
    // The more-apps button, and its call-back 0.4 s later; then the panel, faded in.
    GrownUpCheck* Open_Panel() {
        Tap(kMore);
        engine_->advance(0.4 - kFrame);
        GrownUpCheck* p = Panel();
        if (p) engine_->advance(GrownUpCheck::kFadeIn);
        return p;
    }
    static fw::Vec2 Middle(const fw::Rect& r) { return {r.midX(), r.midY()}; }
    // The box of the right answer, of a wrong one, and of the close button.
    static fw::Rect Right(GrownUpCheck* p) { return Find(p, [&](auto& b) { return b.label == std::to_string(p->answer()); }); }
    static fw::Rect Wrong(GrownUpCheck* p) {
        return Find(p, [&](auto& b) { return b.label != "close" && b.label != std::to_string(p->answer()); });
    }
    static fw::Rect Close(GrownUpCheck* p) { return Find(p, [](auto& b) { return b.label == "close"; }); }
    static fw::Rect Find(GrownUpCheck* p, const std::function<bool(const GrownUpCheck::Button&)>& which) {
        for (auto& b : p->buttons())
            if (which(b)) return b.box;
        ADD_FAILURE() << "no such button";
        return {};
    }
    int Opened() const { return Calls("url_opened", kStore); }
    // The menu below hears touches again: its sound button toggles.
    void Expect_Menu_Takes_Touches() {
        int before = isMusic;
        engine_->advance(0.3);
        Tap(kSound);
        engine_->advance(0.3);
        EXPECT_NE(isMusic, before) << "the menu does not take touches after the panel";
    }
};

TEST_F(GrownUp, MoreAppsShowsThePanelAfterItsCallBackAndTheRightAnswerOpens) {
    Launch_To_Menu();
    Tap(kMore);
    engine_->advance(0.4 - 2 * kFrame);
    EXPECT_EQ(Panel(), nullptr);
    engine_->advance(kFrame);
    GrownUpCheck* p = Panel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Calls("open_url", kStore), 1);
    EXPECT_EQ(Opened(), 0);
    EXPECT_FALSE(p->ready());

    // A question from the seeded source: a times b with one right answer among four different ones.
    std::set<std::string> labels;
    int right = 0;
    for (auto& b : p->buttons()) {
        labels.insert(b.label);
        right += b.label == std::to_string(p->answer());
        EXPECT_GE(b.box.size.width, 80) << b.label;
        EXPECT_GE(b.box.size.height, 80) << b.label;
    }
    EXPECT_EQ(labels.size(), 5u);
    EXPECT_EQ(right, 1);
    EXPECT_NE(p->question().find("\xc3\x97"), std::string::npos);

    // While it is open the menu's own animations keep going.
    fw::Node* title = Scene_Object()->getChildByName("Title_Sprite");
    std::set<float> heights;
    for (int i = 0; i < 180; ++i, engine_->advance(kFrame)) heights.insert(title->getPositionY());
    EXPECT_GT(heights.size(), 3u);

    // The game's own input switch holds back its scene's touches, not the panel's.
    engine_->events().setEnabled(false);
    Tap(Middle(Right(p)));
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(Opened(), 1);
    EXPECT_EQ(engine_->services().calls().back().op, "url_opened");
    engine_->events().setEnabled(true);
    Expect_Menu_Takes_Touches();
}

struct Close_Case {
    const char* what;
    std::function<void(GrownUp&, GrownUpCheck*)> act;
};

TEST_F(GrownUp, WrongAnswerCloseBackAndTimeoutCloseItAndOpenNothing) {
    const Close_Case cases[] = {
        {"wrong answer", [](GrownUp& t, GrownUpCheck* p) { t.Tap(Middle(Wrong(p))); }},
        {"close button", [](GrownUp& t, GrownUpCheck* p) { t.Tap(Middle(Close(p))); }},
        {"close button's corner", [](GrownUp& t, GrownUpCheck* p) { t.Tap(Close(p).origin); }},
        {"back key", [](GrownUp& t, GrownUpCheck*) { t.Back_Key(); }},
        {"15 s", [](GrownUp& t, GrownUpCheck* p) {
             t.engine_->advance(GrownUpCheck::kTimeout - GrownUpCheck::kFadeIn - kFrame);
             ASSERT_EQ(t.Panel(), p);
             EXPECT_NEAR(p->secondsLeft(), kFrame, 1e-3);
             t.engine_->advance(kFrame);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Launch_To_Menu();
        GrownUpCheck* p = Open_Panel();
        ASSERT_NE(p, nullptr);
        c.act(*this, p);
        EXPECT_EQ(Panel(), nullptr);
        EXPECT_EQ(Opened(), 0);
        EXPECT_FALSE(engine_->director().hasEnded()) << "the back key reached the menu";
        Expect_Menu_Takes_Touches();
        TearDown();
    }
}

// Touches the panel lets pass without answering: it stays open, opens nothing, and the
// scene below hears none of them.
TEST_F(GrownUp, StraySlidTwoFingeredAndEarlyTapsDoNothing) {
    const Close_Case cases[] = {
        {"just outside the right answer, each side",
         [](GrownUp& t, GrownUpCheck* p) {
             fw::Rect r = Right(p);
             for (fw::Vec2 v : {fw::Vec2(r.minX() - 1, r.midY()), fw::Vec2(r.maxX() + 1, r.midY()),
                                fw::Vec2(r.midX(), r.minY() - 1), fw::Vec2(r.midX(), r.maxY() + 1)})
                 t.Tap(v);
         }},
        {"the panel's rim and the dimmed window around it",
         [](GrownUp& t, GrownUpCheck*) {
             for (fw::Vec2 v : {fw::Vec2(106, 512), fw::Vec2(384, 214), fw::Vec2(384, 810), fw::Vec2(0, 0),
                                fw::Vec2(768, 1024), kSound, fw::Vec2(-50, 2000)})
                 t.Tap(v);
         }},
        {"down on the right answer, up on a wrong one",
         [](GrownUp& t, GrownUpCheck* p) {
             t.engine_->events().touchDown(0, Middle(Right(p)));
             t.engine_->events().touchMove(0, Middle(Wrong(p)));
             t.engine_->events().touchUp(0, Middle(Wrong(p)));
         }},
        {"a second finger during the tap",
         [](GrownUp& t, GrownUpCheck* p) {
             auto& ev = t.engine_->events();
             ev.touchDown(1, Middle(Right(p)));
             ev.touchDown(2, Middle(Wrong(p)));
             ev.touchUp(1, Middle(Right(p)));
             ev.touchUp(2, Middle(Wrong(p)));
         }},
        {"a finger that came down before the panel",
         [](GrownUp& t, GrownUpCheck* p) { t.engine_->events().touchUp(7, Middle(Right(p))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Launch_To_Menu();
        int music = isMusic;
        GrownUpCheck* p = Open_Panel();
        ASSERT_NE(p, nullptr);
        c.act(*this, p);
        ASSERT_EQ(Panel(), p);
        EXPECT_EQ(Opened(), 0);
        EXPECT_EQ(isMusic, music) << "a touch reached the menu";
        // Still answerable.
        Tap(Middle(Right(p)));
        EXPECT_EQ(Opened(), 1);
        TearDown();
    }
}

TEST_F(GrownUp, TapsDuringTheFadeInDoNotCount) {
    Launch_To_Menu();
    Tap(kMore);
    engine_->advance(0.4 - kFrame);
    GrownUpCheck* p = Panel();
    ASSERT_NE(p, nullptr);
    Tap(Middle(Right(p)));
    ASSERT_EQ(Panel(), p);
    // Down while fading in, up once it is in.
    engine_->events().touchDown(0, Middle(Right(p)));
    engine_->advance(GrownUpCheck::kFadeIn);
    ASSERT_TRUE(p->ready());
    engine_->events().touchUp(0, Middle(Right(p)));
    ASSERT_EQ(Panel(), p);
    EXPECT_EQ(Opened(), 0);
    Tap(Middle(Right(p)));
    EXPECT_EQ(Opened(), 1);
}

TEST_F(GrownUp, InTheBackgroundItWaitsAndItsTimeoutPauses) {
    Launch_To_Menu();
    GrownUpCheck* p = Open_Panel();
    ASSERT_NE(p, nullptr);
    engine_->advance(5);
    float left = p->secondsLeft();
    app_->applicationDidEnterBackground();
    engine_->advance(60);
    Tap(Middle(Right(p)));
    Back_Key();
    ASSERT_EQ(Panel(), p);
    EXPECT_FLOAT_EQ(p->secondsLeft(), left);
    app_->applicationWillEnterForeground();
    engine_->advance(left - kFrame);
    EXPECT_EQ(Panel(), p);
    EXPECT_EQ(Opened(), 0);
    engine_->advance(kFrame);
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(Opened(), 0);
}

TEST_F(GrownUp, ASecondRequestLeavesTheFirstPanelAndOpensOnce) {
    Launch_To_Menu();
    GrownUpCheck* p = Open_Panel();
    ASSERT_NE(p, nullptr);
    std::string question = p->question();
    engine_->services().openUrl(kStore);
    ASSERT_EQ(Panel(), p);
    EXPECT_EQ(p->question(), question);
    EXPECT_EQ(Calls("open_url", kStore), 2);
    Tap(Middle(Right(p)));
    EXPECT_EQ(Opened(), 1);
    EXPECT_EQ(Panel(), nullptr);
}

// A scene change under the panel closes it: the address belonged to the scene that asked.
TEST_F(GrownUp, ASceneChangeClosesItAndNothingOfItLasts) {
    Launch_To_Menu();
    GrownUpCheck* p = Open_Panel();
    ASSERT_NE(p, nullptr);
    fw::Rect right = Right(p);
    std::weak_ptr<fw::Node> gone = p->shared_from_this();
    engine_->director().replaceSceneFade(Level_Screen::createScene(), 1.0f);
    EXPECT_EQ(Panel(), nullptr);
    engine_->advance(2 * kFrame);
    EXPECT_TRUE(gone.expired());
    engine_->advance(1.5);
    ASSERT_EQ(Scene_Name(), "Level_Screen");
    Tap(Middle(right));
    engine_->advance(GrownUpCheck::kTimeout);
    EXPECT_EQ(Opened(), 0);
}

struct Address_Case {
    const char* env;
    const char* why;
};

// FROSTWICK_STORE_URL that may not leave the game: recorded as asked for, no panel, a log line.
TEST_F(GrownUp, OnlyHttpsAddressesGoOnAndTheRestSayWhy) {
    const Address_Case cases[] = {
        {"", "no address"},
        {"http://example.org/maker", "not an https:// address"},
        {"javascript:alert(1)", "not an https:// address"},
        {"HTTPS://EXAMPLE.ORG", "not an https:// address"},
        {"https://", "no host"},
        {"https://example.org/a b", "a space or control character in the address"},
        {"https://example.org/\n", "a space or control character in the address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        Launch_To_Menu();
        ::setenv("FROSTWICK_STORE_URL", c.env, 1);
        Tap(kMore);
        engine_->advance(0.4 + GrownUpCheck::kFadeIn);
        ::unsetenv("FROSTWICK_STORE_URL");
        EXPECT_EQ(Calls("open_url", c.env), 1);
        EXPECT_EQ(Panel(), nullptr);
        EXPECT_EQ(Calls("url_opened", c.env), 0);
        ASSERT_FALSE(engine_->logger().lines().empty());
        const std::string& last = engine_->logger().lines().back().text;
        EXPECT_EQ(last.rfind("Services: not opening \"", 0), 0u) << last;
        EXPECT_NE(last.find(c.why), std::string::npos) << last;
        EXPECT_EQ(last.find('\n'), std::string::npos);
        TearDown();
    }
    Launch_To_Menu();
    ::setenv("FROSTWICK_STORE_URL", "https://example.org/maker", 1);
    ASSERT_NE(Open_Panel(), nullptr);
    ::unsetenv("FROSTWICK_STORE_URL");
    Tap(Middle(Right(Panel())));
    EXPECT_EQ(Calls("url_opened", "https://example.org/maker"), 1);
}

TEST_F(GrownUp, WithTheCheckSwitchedOffTheAddressGoesStraightOn) {
    Launch_To_Menu();
    engine_->services().setGrownUpCheck(false);
    Tap(kMore);
    engine_->advance(0.4 - kFrame);
    EXPECT_EQ(Panel(), nullptr);
    ASSERT_EQ(Opened(), 1);
    const auto& calls = engine_->services().calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].op, "open_url");
    EXPECT_EQ(calls.back().t, calls[calls.size() - 2].t);
}

TEST(GrownUpBuild, TheCheckIsOnUnlessTheBuildLeftItOut) {
    fw::Services s;
#ifdef FW_NO_GROWNUP_CHECK
    EXPECT_FALSE(s.grownUpCheck());
#else
    EXPECT_TRUE(s.grownUpCheck());
#endif
}

// The desktop's services hand the address to the system's opener (xdg-open, here a stand-in
// on the PATH that writes down what it was given).
TEST_F(GrownUp, OnTheDesktopTheRightAnswerRunsTheSystemsOpener) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("fw-opener-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path got = dir / "got.txt";
    {
        std::ofstream f(dir / "xdg-open");
        f << "#!/bin/sh\necho \"$1\" > " << (dir / "part").string() << " && mv " << (dir / "part").string() << " "
          << got.string() << "\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + path).c_str(), 1);

    Launch_To_Menu(fw::makeSystemServices());
    GrownUpCheck* p = Open_Panel();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(fs::exists(got));
    Tap(Middle(Right(p)));
    EXPECT_EQ(Opened(), 1);
    // The opener runs on its own: wait for it, up to 10 s of real time.
    for (int i = 0; i < 1000 && !fs::exists(got); ++i) ::usleep(10000);
    {
        std::ifstream in(got);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, kStore);
    }

    // A system that cannot say it took the address (SDL cannot wait for its helper while
    // children are ignored): one log line, nothing recorded as opened, and the game goes on.
    engine_->advance(1.0);
    size_t lines = engine_->logger().lines().size();
    std::signal(SIGCHLD, SIG_IGN);
    p = Open_Panel();
    ASSERT_NE(p, nullptr);
    Tap(Middle(Right(p)));
    std::signal(SIGCHLD, SIG_DFL);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(Opened(), 1);
    ASSERT_EQ(engine_->logger().lines().size(), lines + 1);
    EXPECT_EQ(engine_->logger().lines().back().text.rfind("Services: cannot open \"" + kStore + "\": ", 0), 0u)
        << engine_->logger().lines().back().text;
    Expect_Menu_Takes_Touches();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST_F(GrownUp, EveryPictureOfThePanelIsThere) {
    for (const std::string& f : GrownUpCheck::pictures())
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(FW_TEST_ASSETS) / f)) << f;
}

}  // namespace
