// The real frostwick binary, headless, through a replay script and its dump.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the real game binary as a child process and checks it from outside, through its exit code,
// its stderr and the JSON dumps that the script's dump commands leave. Run writes the script to a
// scratch folder and waits for the binary to end; Dump and Stderr then read what that run left
// there. A second Run in the same test overwrites the script, the stderr file and dumps of the
// same name, so whatever is compared across runs must be read before it.
class GameReplay : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run side by side out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("fw-game-replay-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed clean-up without throwing, so it cannot
        // fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Runs the script (with @ standing for the scratch folder); returns the exit code.
    int Run(std::string script, const std::string& args = "") {
        // Each search starts from the front again, so the scratch folder's own path must hold no
        // @.
        for (size_t p; (p = script.find('@')) != std::string::npos;) script.replace(p, 1, dir_.string());
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before the child opens it.
        std::ofstream(dir_ / "s.txt") << script;
        std::string cmd = std::string(FW_FROSTWICK_BIN) + " --headless --assets " + FW_TEST_ASSETS + " " + args +
                          " --script " + (dir_ / "s.txt").string() + " 2>" + (dir_ / "err.txt").string();
        int status = std::system(cmd.c_str());
        // A child that did not exit normally gives -1, so comparing with 0 catches it too.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    nlohmann::json Dump(const std::string& name) {
        std::ifstream in(dir_ / name);
        // A dump that was never written makes parse throw, which gtest reports as a failure of the
        // test.
        return nlohmann::json::parse(in);
    }
    std::string Stderr() {
        std::ifstream in(dir_ / "err.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Searches depth first, a node before its children, and gives the first match. The result
    // points into the tree passed in, so callers keep the dump in a variable for as long as they
    // use it.
    static const nlohmann::json* Find(const nlohmann::json& node, const std::string& name) {
        if (node.is_object() && node.value("name", "") == name) return &node;
        if (node.is_object() && node.contains("children"))
            for (auto& c : node["children"])
                if (auto* f = Find(c, name)) return f;
        return nullptr;
    }
    static bool Has_Log(const nlohmann::json& d, const std::string& text) {
        // The whole text must match; part of a line is not enough.
        for (auto& l : d["log"])
            if (l["text"] == text) return true;
        return false;
    }
    fs::path dir_;
};

TEST_F(GameReplay, SplashMenuAndModeSelectionThroughTheBinary) {
    // The menu dump falls at 2.5 s, while its touch is still off; the further 2 s let touch come
    // on before the tap at 4.5 s.
    ASSERT_EQ(Run("wait 1\ndump @/splash.json\nwait 1.5\ndump @/menu.json\nwait 2\n"
                  "tap 126 614\nwait 1.2\ndump @/level.json\n"),
              0)
        << Stderr();

    auto splash = Dump("splash.json");
    EXPECT_EQ(splash["scene"], "Splace_Screen");
    EXPECT_NE(Find(splash["nodes"], "Logo_Sprite"), nullptr);
    EXPECT_EQ(splash["music"]["name"], "velmoth_BG.mp3");
    EXPECT_EQ(splash["music"]["loop"], true);
    EXPECT_FLOAT_EQ(splash["music"]["volume"].get<float>(), 0.2f);

    auto menu = Dump("menu.json");
    EXPECT_EQ(menu["scene"], "Main_Screen");
    EXPECT_EQ(menu["transition"], false);
    for (const char* n : {"BG_Sprite", "Title_Sprite", "Play_Button", "Sound_Button", "Rate_Button",
                          "MoreApps_Button", "Play_Particle"})
        EXPECT_NE(Find(menu["nodes"], n), nullptr) << n;
    EXPECT_EQ(menu["touch_enabled"], false) << "half a second after the build";

    auto level = Dump("level.json");
    EXPECT_EQ(level["scene"], "Level_Screen");
    EXPECT_EQ(level["touch_enabled"], false);
    for (const char* n : {"BG_Sprite", "Home_Button", "Mode_Icon[0]", "Mode_Icon[1]", "Play_Particle"})
        EXPECT_NE(Find(level["nodes"], n), nullptr) << n;
    bool gameover = false;
    // One matching record anywhere in the list is enough; order and repeats do not matter.
    for (auto& c : level["services"]) gameover |= c["op"] == "ad_show" && c["arg"] == "gameover";
    EXPECT_TRUE(gameover);
    bool correct = false;
    for (auto& s : level["sounds"]) correct |= s["name"] == "Correct Put.mp3";
    EXPECT_TRUE(correct);
}

TEST_F(GameReplay, ScreenSizeSetsTheDisplayClassAndBackQuits) {
    ASSERT_EQ(Run("wait 4.5\ndump @/menu.json\nback\nwait 0.1\ndump @/end.json\n", "--screen 640x1136"), 0)
        << Stderr();
    auto menu = Dump("menu.json");
    EXPECT_TRUE(Has_Log(menu, "Hii Iphon 5s..."));
    EXPECT_TRUE(Has_Log(menu, "scale Here Change..."));
    EXPECT_TRUE(Has_Log(menu, "Tovin(tempScreenSize Height 1136.000000)"));
    const auto* sound = Find(menu["nodes"], "Sound_Button");
    ASSERT_NE(sound, nullptr);
    EXPECT_FLOAT_EQ((*sound)["scale_y"].get<float>(), 0.8f);
    EXPECT_FLOAT_EQ((*sound)["scale_x"].get<float>(), 1.0f);
    EXPECT_EQ(Dump("end.json")["ended"], true);
}

// A clean run prints nothing; --verbose prints the platform's line and then the debug log,
// line for line as the dump keeps it. The dump is the same either way.
TEST_F(GameReplay, QuietUnlessVerboseWhileTheDumpKeepsTheLog) {
    const std::string script = "wait 4.5\ntap 300 150\nwait 0.2\ndump @/menu.json\n";
    ASSERT_EQ(Run(script, "--screen 640x1136"), 0) << Stderr();
    EXPECT_EQ(Stderr(), "");
    // Copied out of the temporary dump, and before the second run overwrites menu.json.
    const auto quiet = Dump("menu.json")["log"];
    EXPECT_TRUE(Has_Log(Dump("menu.json"), "Tovin(tempScreenSize Height 1136.000000)"));
    EXPECT_TRUE(Has_Log(Dump("menu.json"), "Vec2(POSX*300,POSY*150)"));

    ASSERT_EQ(Run(script, "--screen 640x1136 --verbose"), 0) << Stderr();
    EXPECT_EQ(Dump("menu.json")["log"], quiet);
    std::string printed = "D/main: Frostwick native entry\n";
    for (const auto& line : quiet) printed += line["text"].get<std::string>() + "\n";
    EXPECT_EQ(Stderr(), printed);
}

// The decoration stage takes no touch before its fade-in is over (it switches touch on
// at its build): the back button pressed 0.5 s into the fade does nothing, and once the
// fade has ended the stage takes touches.
TEST_F(GameReplay, BackPressedDuringTheDecorationStagesFadeInIsIgnored) {
    // The second tap comes at 6 s and the drag over the back button at 6.5 s. The first dump must
    // still find the transition running, which proves the press fell within the fade; the 3 s
    // after it give a wrongly accepted press time to change the scene.
    ASSERT_EQ(Run("wait 3.5\ntap 126 614\nwait 2.5\ntap 243 335\nwait 0.5\n"
                  "drag 62.7 720.9 151.6 683.9 0.2\nwait 0.1\ndump @/pressed.json\nwait 3\ndump @/after.json\n"),
              0)
        << Stderr();
    auto pressed = Dump("pressed.json");
    EXPECT_EQ(pressed["scene"], "Decoration_View");
    EXPECT_EQ(pressed["transition"], true);
    auto after = Dump("after.json");
    EXPECT_EQ(after["scene"], "Decoration_View");
    EXPECT_EQ(after["transition"], false);
    EXPECT_EQ(after["touch_enabled"], true);
}

// The more-apps button through the binary: the grown-up check in the dump 0.4 s after the
// tap, then one way out of it; afterwards the menu takes a tap on its sound button.
TEST_F(GameReplay, MoreAppsAsksAGrownUpAndOnlyTheCodeOpens) {
#ifdef FW_NO_GROWNUP_CHECK
    GTEST_SKIP() << "built without the grown-up check";
#endif
    // Must equal the address the game asks for. The child inherits this process's environment, so
    // FROSTWICK_STORE_URL must not name another one.
    const std::string url = "https://play.google.com/store/apps/developer?id=Frostwick+Games";
    // 0.366667 s is 22 frames of 1/60 s and 0.016667 s is one more; with one frame for the tap
    // itself that makes 24, or 0.4 s. The last 0.3 s let the panel fade in, since it ignores keys
    // until then.
    const std::string open = "wait 5.2\ntap 687 496\nwait 0.366667\ndump @/before.json\nwait 0.016667\n"
                             "dump @/open.json\nwait 0.3\n";
    ASSERT_EQ(Run(open + "background\nwait 30\ndump @/away.json\nforeground\n"), 0) << Stderr();
    EXPECT_TRUE(Dump("before.json")["dialog"].is_null());
    auto d = Dump("open.json")["dialog"];
    ASSERT_TRUE(d.is_object());
    EXPECT_FLOAT_EQ(d["seconds_left"].get<float>(), 15.0f);
    EXPECT_EQ(d["ready"], false);
    // Five keys to press, each one of the ten keys; then the close button.
    const auto solution = d["solution"].get<std::vector<std::string>>();
    ASSERT_EQ(solution.size(), 5u);
    ASSERT_EQ(d["buttons"].size(), 11u);
    // A box is x, y, width, height: 100, 200, 80, 80 gives "140.000000 240.000000", ready to
    // follow "tap " in a script.
    auto centre = [](const nlohmann::json& box) {
        return std::to_string(box[0].get<float>() + box[2].get<float>() / 2) + " " +
               std::to_string(box[1].get<float>() + box[3].get<float>() / 2);
    };
    std::map<std::string, std::string> at;
    for (auto& button : d["buttons"]) at[button["label"]] = centre(button["box"]);
    std::string right, wrong;
    for (const std::string& key : solution) {
        ASSERT_TRUE(at.count(key)) << key;
        right += "tap " + at[key] + "\n";
    }
    // The first key in label order that is not the code's first digit: "0", or "1" when the code
    // starts with "0". It is pressed first, so it may well occur later in the code.
    for (auto& [label, c] : at)
        if (label != "close" && label != solution[0] && wrong.empty()) wrong = c;
    ASSERT_EQ(d["buttons"][10]["label"], "close");
    const std::string close = at["close"];
    ASSERT_FALSE(wrong.empty());
    auto away = Dump("away.json");
    ASSERT_TRUE(away["dialog"].is_object());
    // The 30 s in the background do not count: 0.3 s have gone.
    EXPECT_NEAR(away["dialog"]["seconds_left"].get<double>(), 14.7, 1e-4);

    struct Way {
        const char* what;
        std::string moves;
        int opened;
    };
    const Way ways[] = {{"the code", right, 1},
                        {"a wrong key", "tap " + wrong + "\n", 0},
                        {"close button", "tap " + close + "\n", 0},
                        {"back key", "back\n", 0},
                        {"15 s", "wait 14.7\n", 0}};
    // Each way plays in a fresh process. The taps worked out above fit only if the same code is
    // asked again, hence the comparison with the first run's question and solution.
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(Run(open + "dump @/asked.json\n" + w.moves +
                      "dump @/out.json\nwait 0.5\ntap 679 705\nwait 0.3\ndump @/menu.json\n"),
                  0)
            << Stderr();
        EXPECT_EQ(Dump("asked.json")["dialog"]["question"], d["question"]) << "the same seed asks the same";
        EXPECT_EQ(Dump("asked.json")["dialog"]["solution"], d["solution"]);
        EXPECT_TRUE(Dump("out.json")["dialog"].is_null());
        auto menu = Dump("menu.json");
        int opened = 0, asked = 0;
        // The request is recorded whichever way the panel closes; only the right code adds the
        // opening.
        for (auto& c : menu["services"]) {
            opened += c["op"] == "url_opened" && c["arg"] == url;
            asked += c["op"] == "open_url" && c["arg"] == url;
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(opened, w.opened);
        // The back key must stop at the panel, as on the bare menu it ends the game.
        EXPECT_EQ(menu["ended"], false);
        EXPECT_EQ(menu["effect_volume"], 0.0) << "the menu did not take the tap on its sound button";
    }
}

}  // namespace
