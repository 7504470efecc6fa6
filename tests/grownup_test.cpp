// The grown-up check in front of the more-apps button's address, driven through the
// real launch and menu on the virtual clock; then the panel alone over an empty scene,
// answered from the dump and played at random.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "engine/grownup.h"
#include "engine/platform/system_services.h"
#include "engine/replay.h"
#include "engine_fixture.h"
#include "game/app/ads.h"
#include "game/app/globals.h"
#include "game/scenes/Level_Screen.h"
#include "game_fixture.h"

namespace {

using namespace frostwick;
using fw::GrownUpCheck;

const fw::Vec2 kMore{687, 496}, kSound{679, 705};
// Where the panel lies on the 768 x 1024 window.
const fw::Rect kPanel(64, 212, 640, 600);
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
    // The box of the key to press next, of a key that is not, and of the close button.
    static fw::Rect Next(GrownUpCheck* p) { return Key(p, p->solution().front()); }
    static fw::Rect Wrong(GrownUpCheck* p) {
        const std::string next = p->solution().front();
        return Find(p, [&](auto& b) { return b.label != "close" && b.label != next; });
    }
    static fw::Rect Close(GrownUpCheck* p) { return Key(p, "close"); }
    static fw::Rect Key(GrownUpCheck* p, const std::string& label) {
        return Find(p, [&](auto& b) { return b.label == label; });
    }
    static fw::Rect Find(GrownUpCheck* p, const std::function<bool(const GrownUpCheck::Button&)>& which) {
        for (auto& b : p->buttons())
            if (which(b)) return b.box;
        ADD_FAILURE() << "no such button";
        return {};
    }
    // The keys of the code, as a grown-up types them; `keys` of them (all by default).
    void Type(GrownUpCheck* p, int keys = GrownUpCheck::kDigits) {
        std::vector<std::string> code = p->solution();
        for (int i = 0; i < keys && i < int(code.size()); ++i) Tap(Middle(Key(p, code[size_t(i)])));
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

// What a grown-up reads: the question's words as digits.
std::vector<std::string> Read(const std::string& question) {
    static const std::vector<std::string> words = {"zero", "one", "two",   "three", "four",
                                                   "five", "six", "seven", "eight", "nine"};
    std::vector<std::string> out;
    std::istringstream in(question);
    for (std::string w; in >> w;) {
        auto at = std::find(words.begin(), words.end(), w);
        out.push_back(at == words.end() ? "?" + w : std::to_string(at - words.begin()));
    }
    return out;
}

TEST_F(GrownUp, MoreAppsShowsThePanelAfterItsCallBackAndTheCodeOpens) {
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

    // Five digits spelled in words, typed on ten keys, one for each digit.
    EXPECT_EQ(Read(p->question()), p->solution()) << p->question();
    EXPECT_EQ(p->solution().size(), size_t(GrownUpCheck::kDigits));
    std::set<std::string> labels;
    const auto buttons = p->buttons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        const auto& b = buttons[i];
        labels.insert(b.label);
        EXPECT_GE(b.box.size.width, 80) << b.label;
        EXPECT_GE(b.box.size.height, 80) << b.label;
        for (fw::Vec2 corner : {b.box.origin, fw::Vec2(b.box.maxX(), b.box.maxY())})
            EXPECT_TRUE(kPanel.containsPoint(corner)) << b.label << " reaches out of the panel";
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(b.box.intersectsRect(buttons[j].box)) << b.label << " touches " << buttons[j].label;
    }
    EXPECT_EQ(labels, (std::set<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "close"}));

    // While it is open the menu's own animations keep going.
    fw::Node* title = Scene_Object()->getChildByName("Title_Sprite");
    std::set<float> heights;
    for (int i = 0; i < 180; ++i, engine_->advance(kFrame)) heights.insert(title->getPositionY());
    EXPECT_GT(heights.size(), 3u);

    // The game's own input switch holds back its scene's touches, not the panel's. Each
    // right key leaves the panel open with one digit fewer to go, until the last.
    engine_->events().setEnabled(false);
    const std::vector<std::string> code = p->solution();
    for (int i = 1; i < GrownUpCheck::kDigits; ++i) {
        Type(p, 1);
        ASSERT_EQ(Panel(), p);
        EXPECT_EQ(p->typed(), i);
        EXPECT_EQ(p->solution(), std::vector<std::string>(code.begin() + i, code.end()));
        EXPECT_EQ(Opened(), 0);
    }
    Type(p, 1);
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(Opened(), 1);
    EXPECT_EQ(engine_->services().calls().back().op, "url_opened");
    engine_->events().setEnabled(true);
    Expect_Menu_Takes_Touches();
}

struct Close_Case {
    const char* what;
    int first;  // right keys typed before
    std::function<void(GrownUp&, GrownUpCheck*)> act;
};

TEST_F(GrownUp, AWrongKeyCloseBackAndTimeoutCloseItAndOpenNothing) {
    const Close_Case cases[] = {
        {"a wrong first key", 0, [](GrownUp& t, GrownUpCheck* p) { t.Tap(Middle(Wrong(p))); }},
        {"a wrong last key", GrownUpCheck::kDigits - 1, [](GrownUp& t, GrownUpCheck* p) { t.Tap(Middle(Wrong(p))); }},
        {"a wrong key's corner", 1, [](GrownUp& t, GrownUpCheck* p) { t.Tap(Wrong(p).origin); }},
        {"close button", 2, [](GrownUp& t, GrownUpCheck* p) { t.Tap(Middle(Close(p))); }},
        {"close button's corner", 0, [](GrownUp& t, GrownUpCheck* p) { t.Tap(Close(p).origin); }},
        {"back key", 3, [](GrownUp& t, GrownUpCheck*) { t.Back_Key(); }},
        {"15 s", 3, [](GrownUp& t, GrownUpCheck* p) {
             EXPECT_NEAR(p->secondsLeft(), GrownUpCheck::kTimeout - GrownUpCheck::kFadeIn - 3 * kFrame, 1e-3);
             t.engine_->advance(p->secondsLeft() - kFrame);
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
        Type(p, c.first);
        ASSERT_EQ(p->typed(), c.first);
        c.act(*this, p);
        EXPECT_EQ(Panel(), nullptr);
        EXPECT_EQ(Opened(), 0);
        EXPECT_FALSE(engine_->director().hasEnded()) << "the back key reached the menu";
        Expect_Menu_Takes_Touches();
        TearDown();
    }
}

// Touches the panel lets pass without answering, before or amid the code: it stays open
// with the keys typed so far, opens nothing, and the scene below hears none of them.
TEST_F(GrownUp, StraySlidTwoFingeredAndEarlyTapsDoNothing) {
    const Close_Case cases[] = {
        {"just outside the next key, each side", 0,
         [](GrownUp& t, GrownUpCheck* p) {
             fw::Rect r = Next(p);
             for (fw::Vec2 v : {fw::Vec2(r.minX() - 1, r.midY()), fw::Vec2(r.maxX() + 1, r.midY()),
                                fw::Vec2(r.midX(), r.minY() - 1), fw::Vec2(r.midX(), r.maxY() + 1)})
                 t.Tap(v);
         }},
        {"between the keys", 2,
         [](GrownUp& t, GrownUpCheck* p) {
             fw::Rect one = Key(p, "1"), two = Key(p, "2"), six = Key(p, "6");
             t.Tap({(one.maxX() + two.minX()) / 2, one.midY()});
             t.Tap({one.midX(), (six.maxY() + one.minY()) / 2});
             t.Tap({(one.maxX() + two.minX()) / 2, (six.maxY() + one.minY()) / 2});
         }},
        {"the panel's rim and the dimmed window around it", 1,
         [](GrownUp& t, GrownUpCheck*) {
             for (fw::Vec2 v : {fw::Vec2(66, 512), fw::Vec2(384, 214), fw::Vec2(384, 810), fw::Vec2(0, 0),
                                fw::Vec2(60, 60), fw::Vec2(768, 1024), kSound, fw::Vec2(-50, 2000)})
                 t.Tap(v);
         }},
        {"the words and the boxes of the typed digits", 1,
         [](GrownUp& t, GrownUpCheck*) {
             for (float x : {156.f, 270.f, 384.f, 498.f, 612.f}) t.Tap({x, 660});
             for (float x : {236.f, 310.f, 384.f, 458.f, 532.f}) t.Tap({x, 564});
         }},
        {"down on the next key, up on another", 3,
         [](GrownUp& t, GrownUpCheck* p) {
             t.engine_->events().touchDown(0, Middle(Next(p)));
             t.engine_->events().touchMove(0, Middle(Wrong(p)));
             t.engine_->events().touchUp(0, Middle(Wrong(p)));
         }},
        {"a second finger during the tap", 1,
         [](GrownUp& t, GrownUpCheck* p) {
             auto& ev = t.engine_->events();
             ev.touchDown(1, Middle(Next(p)));
             ev.touchDown(2, Middle(Wrong(p)));
             ev.touchUp(1, Middle(Next(p)));
             ev.touchUp(2, Middle(Wrong(p)));
         }},
        {"two fingers on the next key, lifted one after the other", 0,
         [](GrownUp& t, GrownUpCheck* p) {
             auto& ev = t.engine_->events();
             ev.touchDown(1, Middle(Next(p)));
             ev.touchDown(2, Middle(Next(p)));
             ev.touchUp(2, Middle(Next(p)));
             ev.touchUp(1, Middle(Next(p)));
         }},
        {"a finger that came down before the panel", 2,
         [](GrownUp& t, GrownUpCheck* p) { t.engine_->events().touchUp(7, Middle(Next(p))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Launch_To_Menu();
        int music = isMusic;
        GrownUpCheck* p = Open_Panel();
        ASSERT_NE(p, nullptr);
        Type(p, c.first);
        c.act(*this, p);
        ASSERT_EQ(Panel(), p);
        EXPECT_EQ(p->typed(), c.first);
        EXPECT_EQ(Opened(), 0);
        EXPECT_EQ(isMusic, music) << "a touch reached the menu";
        // Still answerable.
        Type(p);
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
    Tap(Middle(Next(p)));
    ASSERT_EQ(Panel(), p);
    EXPECT_EQ(p->typed(), 0);
    // Down while fading in, up once it is in.
    engine_->events().touchDown(0, Middle(Next(p)));
    engine_->advance(GrownUpCheck::kFadeIn);
    ASSERT_TRUE(p->ready());
    engine_->events().touchUp(0, Middle(Next(p)));
    ASSERT_EQ(Panel(), p);
    EXPECT_EQ(p->typed(), 0);
    EXPECT_EQ(Opened(), 0);
    Type(p);
    EXPECT_EQ(Opened(), 1);
}

TEST_F(GrownUp, InTheBackgroundItWaitsAndItsTimeoutPauses) {
    Launch_To_Menu();
    GrownUpCheck* p = Open_Panel();
    ASSERT_NE(p, nullptr);
    Type(p, 2);
    engine_->advance(5);
    float left = p->secondsLeft();
    app_->applicationDidEnterBackground();
    engine_->advance(60);
    Tap(Middle(Next(p)));
    Tap(Middle(Wrong(p)));
    Back_Key();
    ASSERT_EQ(Panel(), p);
    EXPECT_EQ(p->typed(), 2);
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
    Type(p, 2);
    engine_->services().openUrl(kStore);
    ASSERT_EQ(Panel(), p);
    EXPECT_EQ(p->question(), question);
    EXPECT_EQ(p->typed(), 2);
    EXPECT_EQ(Calls("open_url", kStore), 2);
    Type(p);
    EXPECT_EQ(Opened(), 1);
    EXPECT_EQ(Panel(), nullptr);
}

// A scene change under the panel closes it: the address belonged to the scene that asked.
// A finger held through the change counts on no later panel.
TEST_F(GrownUp, ASceneChangeClosesItAndNothingOfItLasts) {
    Launch_To_Menu();
    GrownUpCheck* p = Open_Panel();
    ASSERT_NE(p, nullptr);
    Type(p, 3);
    fw::Rect next = Next(p);
    std::weak_ptr<fw::Node> gone = p->shared_from_this();
    engine_->events().touchDown(3, Middle(next));
    engine_->director().replaceSceneFade(Level_Screen::createScene(), 1.0f);
    EXPECT_EQ(Panel(), nullptr);
    engine_->advance(2 * kFrame);
    EXPECT_TRUE(gone.expired());
    engine_->advance(1.5);
    ASSERT_EQ(Scene_Name(), "Level_Screen");
    Tap(Middle(next));
    engine_->advance(GrownUpCheck::kTimeout);
    EXPECT_EQ(Opened(), 0);

    engine_->services().openUrl(kStore);
    engine_->advance(GrownUpCheck::kFadeIn);
    GrownUpCheck* again = Panel();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->typed(), 0);
    engine_->events().touchUp(3, Middle(Next(again)));
    ASSERT_EQ(Panel(), again);
    EXPECT_EQ(again->typed(), 0);
    Type(again);
    EXPECT_EQ(Opened(), 1);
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
    Type(Panel());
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
TEST_F(GrownUp, OnTheDesktopTheCodeRunsTheSystemsOpener) {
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
    Type(p);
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
    Type(p);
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

// The panel alone, over an empty scene: opened by a request for an address, as the game makes.
class GrownUpPanel : public ::testing::Test {
public:
    static constexpr double kFrame = fw::Engine::kFrame;
    static constexpr const char* kUrl = "https://example.org/maker";

    void Start(const std::string& assets = FW_TEST_ASSETS) {
        Stop();
        fw::EngineConfig cfg;
        cfg.assetDir = assets;
        engine_ = std::make_unique<fw::Engine>(cfg);
        engine_->director().setOpenGLView(std::make_unique<fw::View>("test", fw::Size(768, 1024)));
        engine_->director().runWithScene(fw::Scene::create());
        engine_->services().setGrownUpCheck(true);
        engine_->services().setRecordLimit(4);  // the last calls are all these tests read
    }
    void Stop() {
        if (engine_) engine_->director().shutdown();
        engine_.reset();
    }
    void TearDown() override { Stop(); }

    GrownUpCheck* Panel() const { return dynamic_cast<GrownUpCheck*>(engine_->director().getOverlay().get()); }
    // A new panel, `seed` giving its code; faded in unless told.
    GrownUpCheck* Open(std::uint32_t seed, bool fadeIn = true) {
        engine_->random().seed(seed);
        engine_->services().openUrl(kUrl);
        if (fadeIn) engine_->advance(GrownUpCheck::kFadeIn);
        return Panel();
    }
    void Tap(fw::Vec2 p) {
        engine_->events().touchDown(0, p);
        engine_->advance(kFrame);
        engine_->events().touchUp(0, p);
    }
    bool Opened_Last() const {
        const auto& calls = engine_->services().calls();
        return !calls.empty() && calls.back().op == "url_opened";
    }
    nlohmann::json Dialog() const { return nlohmann::json::parse(fw::dumpJson(*engine_))["dialog"]; }

    std::unique_ptr<fw::Engine> engine_;
};

// A test tapping as a grown-up would, from the dump alone: the buttons its `solution` names,
// in order, at the middle of their boxes. The question spells the same keys.
TEST_F(GrownUpPanel, FollowingTheDumpsSolutionOpensTheAddressEveryTime) {
    Start();
    std::set<std::string> questions;
    for (std::uint32_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_NE(Open(seed), nullptr);
        nlohmann::json d = Dialog();
        ASSERT_TRUE(d.is_object());
        EXPECT_EQ(d["ready"], true);
        ASSERT_EQ(d["solution"].size(), size_t(GrownUpCheck::kDigits));
        EXPECT_EQ(Read(d["question"]), d["solution"].get<std::vector<std::string>>()) << d["question"];
        questions.insert(d["question"].get<std::string>());
        for (size_t left = GrownUpCheck::kDigits; left > 0; --left) {
            ASSERT_EQ(d["solution"].size(), left);
            const std::string label = d["solution"][0];
            auto b = std::find_if(d["buttons"].begin(), d["buttons"].end(), [&](auto& x) { return x["label"] == label; });
            ASSERT_NE(b, d["buttons"].end()) << label;
            const auto& box = (*b)["box"];
            Tap({box[0].get<float>() + box[2].get<float>() / 2, box[1].get<float>() + box[3].get<float>() / 2});
            EXPECT_NE(Opened_Last(), left > 1);
            d = Dialog();
        }
        EXPECT_TRUE(d.is_null());
        engine_->advance(0.1);
    }
    EXPECT_GT(questions.size(), 90u) << "the codes hardly change from seed to seed";
}

// A random player on the panel, which cannot read: taps, holds of up to 3.5 s, drags and
// several fingers at once, from the first frame of each fresh panel (so during its fade
// too), aimed at its buttons (edges included), at the panel or anywhere on the window, a
// few of them per panel; a finger now and then left down into the next panel. Each key
// must be the next of five random digits, so a chance pass comes once in 100,000 panels
// at best; the player reaches about a tenth as many panels with each further digit right.
// FW_GATE_PANELS sets the number of panels (the default is the suite's share).
TEST_F(GrownUpPanel, RandomPlayOpensNothing) {
    const char* env = std::getenv("FW_GATE_PANELS");
    const int panels = env ? std::atoi(env) : 4000;
    Start();
    fw::Random rnd(20240611);
    auto& ev = engine_->events();
    auto frames = [&](int lo, int hi) { engine_->advance(rnd.range(lo, hi) * kFrame); };
    std::vector<GrownUpCheck::Button> buttons;
    auto point = [&]() -> fw::Vec2 {
        const int where = rnd.range(0, 9);
        if (where < 4) {
            const fw::Rect& r = buttons[size_t(rnd.range(0, int(buttons.size()) - 1))].box;
            return {r.minX() + float(rnd.range(0, int(r.size.width))), r.minY() + float(rnd.range(0, int(r.size.height)))};
        }
        if (where < 7) return {kPanel.minX() + float(rnd.range(0, 640)), kPanel.minY() + float(rnd.range(0, 600))};
        return {float(rnd.range(-20, 788)), float(rnd.range(-20, 1044))};
    };
    int opened = 0, held = -1;
    std::vector<int> reached(GrownUpCheck::kDigits + 1, 0);  // panels with at least k digits right
    for (int n = 0; n < panels; ++n) {
        GrownUpCheck* p = Open(std::uint32_t(n + 1), false);
        ASSERT_NE(p, nullptr);
        buttons = p->buttons();
        int most = 0;
        if (held >= 0) ev.touchUp(held, point());
        held = -1;
        const int events = rnd.range(1, 12);
        for (int e = 0; e < events && Panel() == p; ++e) {
            const int kind = rnd.range(0, 9);
            const int id = rnd.range(0, 3);
            const fw::Vec2 at = point();
            if (kind < 4) {  // a tap, maybe a little off where it began
                ev.touchDown(id, at);
                frames(1, 8);
                ev.touchUp(id, rnd.range(0, 3) ? at : at + fw::Vec2(float(rnd.range(-4, 4)), float(rnd.range(-4, 4))));
            } else if (kind < 6) {  // a hold
                ev.touchDown(id, at);
                frames(12, 210);
                if (e == events - 1 && rnd.range(0, 2) == 0) held = id;
                else ev.touchUp(id, at);
            } else if (kind < 7) {  // a drag
                const fw::Vec2 to = point();
                ev.touchDown(id, at);
                const int steps = rnd.range(2, 12);
                for (int i = 1; i <= steps; ++i) {
                    frames(1, 3);
                    ev.touchMove(id, at + (to - at) * (float(i) / float(steps)));
                }
                ev.touchUp(id, to);
            } else if (kind < 9) {  // two or three fingers, lifted in any order, anywhere
                const int fingers = rnd.range(2, 3);
                for (int f = 0; f < fingers; ++f) {
                    ev.touchDown(f, f ? point() : at);
                    frames(0, 4);
                }
                std::vector<int> order = {0, 1, 2};
                order.resize(size_t(fingers));
                std::swap(order[0], order[size_t(rnd.range(0, fingers - 1))]);
                for (int f : order) {
                    ev.touchUp(f, rnd.range(0, 1) ? at : point());
                    frames(0, 6);
                }
            } else {
                frames(0, 90);
            }
            if (Panel() == p) most = std::max(most, p->typed());
            else most = std::max(most, Opened_Last() ? GrownUpCheck::kDigits : most);
        }
        for (int k = 1; k <= most; ++k) ++reached[size_t(k)];
        opened += Opened_Last();
        if (Panel()) ev.keyReleased(fw::kKeyBack);
        ASSERT_EQ(Panel(), nullptr);
    }
    std::ostringstream tally;
    for (int k = 1; k <= GrownUpCheck::kDigits; ++k) tally << " " << k << ": " << reached[size_t(k)];
    std::cout << panels << " random panels, " << opened << " opened; panels with k digits right:" << tally.str()
              << std::endl;
    EXPECT_EQ(opened, 0);
    // The player does reach into the code: it is no player that never presses a key.
    EXPECT_GT(reached[2], 0);
}

// The buttons' boxes come from the layout, not from their pictures: with every picture of
// the panel replaced by a large one, the boxes stay, each picture is scaled into its place,
// and taps far from any key open nothing.
TEST_F(GrownUpPanel, LargePicturesChangeNoBox) {
    namespace fs = std::filesystem;
    Start();
    ASSERT_NE(Open(1), nullptr);
    std::vector<std::pair<std::string, std::vector<float>>> boxes;
    for (auto& b : Panel()->buttons())
        boxes.push_back({b.label, {b.box.minX(), b.box.minY(), b.box.size.width, b.box.size.height}});

    const fs::path dir = fs::temp_directory_path() / ("fw-grownup-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const auto& f : fs::directory_iterator(FW_TEST_ASSETS)) fs::create_symlink(f.path(), dir / f.path().filename());
    for (const std::string& f : GrownUpCheck::pictures()) {
        if (f == "GrownUp_Dim.png") continue;
        fs::remove(dir / f);
        fwtest::writePng((dir / f).string(), 1500, 1100);
    }
    Start(dir.string());
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        GrownUpCheck* p = Open(seed);
        ASSERT_NE(p, nullptr);
        std::vector<std::pair<std::string, std::vector<float>>> now;
        for (auto& b : p->buttons())
            now.push_back({b.label, {b.box.minX(), b.box.minY(), b.box.size.width, b.box.size.height}});
        EXPECT_EQ(now, boxes);
        for (const auto& child : p->getChildren()) {
            if (child->pictureName() == "GrownUp_Dim.png") continue;
            const fw::Rect r = child->getBoundingBox();
            EXPECT_TRUE(kPanel.containsPoint(r.origin) && kPanel.containsPoint({r.maxX(), r.maxY()}))
                << child->pictureName() << " reaches out of the panel";
        }
        for (fw::Vec2 v : {fw::Vec2(60, 60), fw::Vec2(384, 512), fw::Vec2(700, 960), fw::Vec2(110, 800)}) Tap(v);
        ASSERT_EQ(Panel(), p);
        EXPECT_EQ(p->typed(), 0);
        EXPECT_FALSE(Opened_Last());
        std::vector<fw::Vec2> keys;
        for (const std::string& label : p->solution())
            for (auto& b : p->buttons())
                if (b.label == label) keys.push_back({b.box.midX(), b.box.midY()});
        for (fw::Vec2 k : keys) Tap(k);
        EXPECT_TRUE(Opened_Last());
    }
    Stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
