// The replay script parser, the dump, the frostwick binary, and bad assets.
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/action.h"
#include "engine/particles.h"
#include "engine/replay.h"
#include "engine_fixture.h"

using namespace fw;

namespace {

struct ParseCase {
    const char* script;
    bool ok;
    const char* error;  // expected start of the error
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.script << '"'; }

class ReplayParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ReplayParse, AcceptsGoodLinesAndNamesTheBadOne) {
    std::vector<ReplayCommand> cmds;
    std::string error;
    bool ok = parseReplayScript(GetParam().script, cmds, error);
    EXPECT_EQ(ok, GetParam().ok) << error;
    if (!GetParam().ok) {
        EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReplayParse,
    ::testing::Values(
        ParseCase{"# comment only\n\n   \nwait 1.5 # trailing\n", true, ""},
        ParseCase{"down 1 2\nmove 3 4\nup 5 6\ntap 7 8\ndrag 1 2 3 4\ndrag 1 2 3 4 0.25\n", true, ""},
        ParseCase{"back\nbackground\nforeground\nshot a.png\ndump b.json\n", true, ""},
        ParseCase{"wait 1\njump 3\n", false, "line 2: unknown command 'jump'"},
        ParseCase{"tap 1\n", false, "line 1: 'tap' takes 2 numbers, got 1"},
        ParseCase{"wait 1\n\ndrag 1 2 3\n", false, "line 3: 'drag' takes 4 or 5 numbers"},
        ParseCase{"down 1 x\n", false, "line 1: 'x' is not a number"},
        ParseCase{"wait -1\n", false, "line 1: a time cannot be negative"},
        ParseCase{"shot\n", false, "line 1: 'shot' takes one file name"},
        ParseCase{"back now\n", false, "line 1: 'back' takes 0 numbers"},
        ParseCase{"wait nan\n", false, "line 1: 'nan' is not a number"}));

class DumpAndAssets : public fwtest::EngineTest {};

TEST_F(DumpAndAssets, DumpHoldsTheTreeSoundsLogAndServices) {
    auto* s = scene_->add(Sprite::create("a.png"), 3);
    s->setName("Bowl_Sprite");
    s->setPosition(100, 200);
    s->setTag(7);
    s->runAction(moveBy(5, {1, 0}));
    engine().audio().playEffect("tap.mp3", true, 1.0f, 0.5f, 0.8f);
    engine().audio().playEffect("");  // plays and reports nothing
    engine().services().adShow("home");
    fw::log("hello %d", 42);
    engine().advance(0.5);

    auto j = nlohmann::json::parse(dumpJson(engine()));
    EXPECT_DOUBLE_EQ(j["time"].get<double>(), 0.5);
    EXPECT_EQ(j["scene"], "Scene");
    EXPECT_EQ(j["transition"], false);
    EXPECT_EQ(j["touch_enabled"], true);
    EXPECT_EQ(j["ended"], false);
    auto& n = j["nodes"]["children"][0];
    EXPECT_EQ(n["name"], "Bowl_Sprite");
    EXPECT_EQ(n["picture"], "a.png");
    EXPECT_EQ(n["z"], 3);
    EXPECT_EQ(n["tag"], 7);
    EXPECT_EQ(n["actions"], 1);
    EXPECT_NEAR(n["box"][0].get<double>(), 50.1, 1e-3);
    EXPECT_NEAR(n["world"][1].get<double>(), 200, 1e-3);
    EXPECT_EQ(j["nodes"]["picture"], nullptr);
    ASSERT_EQ(j["sounds"].size(), 1u);
    EXPECT_EQ(j["sounds"][0]["name"], "tap.mp3");
    EXPECT_EQ(j["sounds"][0]["loop"], true);
    EXPECT_FLOAT_EQ(j["sounds"][0]["gain"].get<float>(), 0.8f);
    EXPECT_EQ(j["services"][0]["op"], "ad_show");
    EXPECT_EQ(j["services"][0]["arg"], "home");
    bool found = false;
    for (auto& l : j["log"]) found |= l["text"] == "hello 42";
    EXPECT_TRUE(found);
}

TEST_F(DumpAndAssets, MissingPictureLogsOnceAndGivesAPlaceholder) {
    auto* s = scene_->add(Sprite::create("nope.png"));
    auto* t = scene_->add(Sprite::create("nope.png"));
    EXPECT_EQ(countLog("nope.png"), 1);
    EXPECT_EQ(s->getContentSize(), Size(64, 64));
    EXPECT_EQ(t->getFile(), "nope.png");
    s->setTexture("a.png");
    EXPECT_EQ(s->getContentSize(), Size(100, 50));
}

TEST_F(DumpAndAssets, UndecodablePictureIsHandledLikeAMissingOne) {
    std::ofstream(dir_ / "broken.png") << "not a png at all";
    auto* s = scene_->add(Sprite::create("broken.png"));
    EXPECT_EQ(countLog("broken.png"), 1);
    EXPECT_EQ(s->getContentSize(), Size(64, 64));
}

TEST_F(DumpAndAssets, MissingSoundLogsOnceAndStaysSilent) {
    engine().audio().playEffect("gone.mp3");
    engine().audio().playEffect("gone.mp3");
    engine().audio().playBackgroundMusic("gone_music.mp3", true);
    EXPECT_EQ(countLog("gone.mp3"), 1);
    EXPECT_EQ(countLog("gone_music.mp3"), 1);
    EXPECT_EQ(engine().audio().sounds().size(), 2u);
}

TEST_F(DumpAndAssets, LoopedEffectsAreTrackedUntilStopped) {
    unsigned a = engine().audio().playEffect("tap.mp3", true);
    engine().audio().playEffect("tap.mp3", true);
    engine().audio().stopEffect(a);
    EXPECT_EQ(engine().audio().loopingEffects().size(), 1u);
    engine().audio().stopAllEffects();
    EXPECT_TRUE(engine().audio().loopingEffects().empty());
}

std::string runBinary(const std::string& args, int& rc) {
    std::string cmd = std::string(FW_FROSTWICK_BIN) + " " + args + " 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    int status = p ? ::pclose(p) : -1;
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(FrostwickBinary, BadScriptLineExitsTwoNamingTheLine) {
    auto path = std::filesystem::temp_directory_path() / ("fw-bad-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path) << "wait 0.1\nfly 1 2\n";
    int rc = 0;
    std::string out = runBinary("--headless --script " + path.string(), rc);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(out.find("line 2"), std::string::npos) << out;
    std::filesystem::remove(path);

    runBinary("--headless --screen 12by3 --script x", rc);
    EXPECT_EQ(rc, 2);
}

TEST(FrostwickBinary, ScriptWritesShotAndDump) {
    auto dir = std::filesystem::temp_directory_path() / ("fw-run-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "s.txt") << "wait 0.5\ntap 384 512\nwait 0.25\nshot " << (dir / "a.png").string()
                                 << "\ndump " << (dir / "a.json").string() << "\n";
    int rc = 0;
    std::string out = runBinary("--headless --screen 384x512 --seed 3 --script " + (dir / "s.txt").string(), rc);
    ASSERT_EQ(rc, 0) << out;
    std::ifstream in(dir / "a.json");
    auto j = nlohmann::json::parse(in);
    EXPECT_NEAR(j["time"].get<double>(), 0.5 + 1.0 / 60 + 0.25, 1e-6);
    EXPECT_TRUE(j["scene"].is_string());
    SDL_Surface* shot = IMG_Load((dir / "a.png").string().c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 384);
    EXPECT_EQ(shot->h, 512);
    SDL_FreeSurface(shot);
    std::filesystem::remove_all(dir);
}

}  // namespace
