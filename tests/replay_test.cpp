// The replay script parser, the dump, the frostwick binary, and bad assets.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/action.h"
#include "engine/dump.h"
#include "engine/particles.h"
#include "engine/replay.h"
#include "engine_fixture.h"
#include "png_files.h"

using namespace fw;

namespace {

using namespace std::string_literals;

// Tests replay from the script text to the finished files. The parser is fed good and bad lines
// directly, the dump is read back as JSON from an engine in this process, and the real binary is
// started through a shell and judged by its exit code, its output and the files it leaves. Missing
// and broken assets are covered on the way, as are the limits on how many sounds, service calls
// and log lines are kept.
struct ParseCase {
    std::string script;
    bool ok;
    const char* error;  // expected start of the error
};

// GoogleTest finds this by the type of its argument and uses it to show a failing row.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"';
    // NUL and newline are written as escapes, so a script of several lines stays on one line of
    // the test output.
    for (char ch : c.script) *os << (ch == '\0' ? "\\0" : ch == '\n' ? "\\n" : std::string(1, ch));
    *os << '"';
}

class ReplayParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ReplayParse, AcceptsGoodLinesAndNamesTheBadOne) {
    std::vector<ReplayCommand> cmds;
    std::string error;
    bool ok = parseReplayScript(GetParam().script, cmds, error);
    EXPECT_EQ(ok, GetParam().ok) << error;
    if (!GetParam().ok) {
        // rfind from position 0 can match only at the very start, so this is a "starts with" test.
        // A row may leave off the tail: "'drag' takes 4 or 5 numbers" matches whatever follows it.
        EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
    }
}

// Rows with a NUL need the s suffix, since a plain literal would be cut at the NUL when it becomes
// a std::string. An octal escape takes at most three digits, so "1\0002" is the character 1, a NUL
// and the character 2.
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
        ParseCase{"wait nan\n", false, "line 1: 'nan' is not a number"},
        ParseCase{"wait inf\n", false, "line 1: 'inf' is not a number"},
        // Times from 0 to one day, coordinates within 100000 of the origin.
        ParseCase{"wait 0\nwait 86400\ndrag -100000 100000 0 0 86400\ntap 1e5 -1e5\n", true, ""},
        ParseCase{"wait 1e12\n", false, "line 1: a time cannot exceed 86400 s, got 1e12"},
        ParseCase{"wait 1\nwait 2e17\n", false, "line 2: a time cannot exceed 86400 s"},
        ParseCase{"drag 1 2 3 4 1e300\n", false, "line 1: a time cannot exceed 86400 s"},
        ParseCase{"drag 1 2 3 4 -0.5\n", false, "line 1: a time cannot be negative"},
        ParseCase{"move 1e39 1e39\n", false, "line 1: '1e39' is out of range"},
        ParseCase{"drag 0 0 0 -100000.5\n", false, "line 1: '-100000.5' is out of range"},
        ParseCase{"wait 1e400\n", false, "line 1: '1e400' is not a number"},
        // Plain decimals only: none of what strtod() takes besides.
        ParseCase{"wait .5\nwait 2.\nwait +1.5e-1\ntap -3 4E2\n", true, ""},
        ParseCase{"wait 0x10\n", false, "line 1: '0x10' is not a number"},
        ParseCase{"tap 0x1p3 2\n", false, "line 1: '0x1p3' is not a number"},
        ParseCase{"wait 1\nwait infinity\n", false, "line 2: 'infinity' is not a number"},
        ParseCase{"wait 1e\n", false, "line 1: '1e' is not a number"},
        ParseCase{"wait 1.2.3\n", false, "line 1: '1.2.3' is not a number"},
        ParseCase{"wait .\n", false, "line 1: '.' is not a number"},
        ParseCase{"wait --1\n", false, "line 1: '--1' is not a number"},
        // A NUL byte anywhere in a line, even a comment, is a damaged file.
        ParseCase{"wait 1\0002\n"s, false, "line 1: a NUL byte in the line"},
        ParseCase{"tap 1 2\nwait 1 # \0\n"s, false, "line 2: a NUL byte in the line"},
        ParseCase{"shot a\0.png\n"s, false, "line 1: a NUL byte in the line"}));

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
    // Half a second of the 5 s move is a tenth of it, so the sprite goes from x 100 to 100.1.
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
    // The box starts at the left edge: a.png is 100 wide and centred on its position, so 100.1 -
    // 50 = 50.1.
    EXPECT_NEAR(n["box"][0].get<double>(), 50.1, 1e-3);
    EXPECT_NEAR(n["world"][1].get<double>(), 200, 1e-3);
    EXPECT_EQ(j["nodes"]["picture"], nullptr);
    ASSERT_EQ(j["sounds"].size(), 1u);
    EXPECT_EQ(j["sounds"][0]["name"], "tap.mp3");
    EXPECT_EQ(j["sounds"][0]["loop"], true);
    EXPECT_FLOAT_EQ(j["sounds"][0]["gain"].get<float>(), 0.8f);
    EXPECT_EQ(j["services"][0]["op"], "ad_show");
    EXPECT_EQ(j["services"][0]["arg"], "home");
    // The log may hold other lines too, so the text is looked for anywhere in it.
    bool found = false;
    for (auto& l : j["log"]) found |= l["text"] == "hello 42";
    EXPECT_TRUE(found);
}

TEST_F(DumpAndAssets, MissingPictureLogsOnceAndGivesAPlaceholder) {
    auto* s = scene_->add(Sprite::create("nope.png"));
    auto* t = scene_->add(Sprite::create("nope.png"));
    // Two sprites ask for the same missing file, but only the first request is logged.
    EXPECT_EQ(countLog("nope.png"), 1);
    EXPECT_EQ(s->getContentSize(), Size(64, 64));
    // The placeholder still goes by the name that was asked for.
    EXPECT_EQ(t->getFile(), "nope.png");
    // A sprite can leave its placeholder: setting a picture that exists brings that picture's own
    // size.
    s->setTexture("a.png");
    EXPECT_EQ(s->getContentSize(), Size(100, 50));
}

TEST_F(DumpAndAssets, UndecodablePictureIsHandledLikeAMissingOne) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // sprite loads it.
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
    // The number returned by playEffect stands for one play, not for the file, so the second loop
    // of the same sound goes on.
    engine().audio().stopEffect(a);
    EXPECT_EQ(engine().audio().loopingEffects().size(), 1u);
    engine().audio().stopAllEffects();
    EXPECT_TRUE(engine().audio().loopingEffects().empty());
}

// Runs the binary through the shell and returns its output and error text together. The shell
// reads args, so paths in it must hold no spaces or other characters special to the shell. rc is
// the exit code, or -1 when the pipe could not be opened or the command did not exit normally.
std::string runBinary(const std::string& args, int& rc) {
    std::string cmd = std::string(FW_FROSTWICK_BIN) + " " + args + " 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    // The output has been read to its end by now. Closing the pipe sooner could end the binary in
    // the middle of a write.
    int status = p ? ::pclose(p) : -1;
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// With a limit (the window build's dump) each record keeps its most recent
// entries, in order; without one (replays) it keeps every entry.
TEST(DumpRecords, ALimitKeepsTheMostRecentEntries) {
    for (std::size_t limit : {std::size_t(0), std::size_t(3)}) {
        SCOPED_TRACE(limit);
        EngineConfig cfg;
        cfg.assetDir = FW_TEST_ASSETS;
        cfg.recordLimit = limit;
        Engine e(cfg);
        for (int i = 0; i < 5; ++i) {
            e.audio().playEffect("tap" + std::to_string(i) + ".mp3");
            e.services().adShow("place" + std::to_string(i));
            fw::log("line %d", i);
            e.step(Engine::kFrame);
        }
        // Five entries are made, numbered 0 to 4. With a limit of 3 the oldest one left is 5 - 3 =
        // 2, so "tap2.mp3" is in front; with no limit it is 5 - 5 = 0.
        const std::size_t kept = limit ? limit : 5;
        ASSERT_EQ(e.audio().sounds().size(), kept);
        EXPECT_EQ(e.audio().sounds().back().name, "tap4.mp3");
        EXPECT_EQ(e.audio().sounds().front().name, "tap" + std::to_string(5 - kept) + ".mp3");
        ASSERT_EQ(e.services().calls().size(), kept);
        EXPECT_EQ(e.services().calls().front().arg, "place" + std::to_string(5 - kept));
        // The log may get lines besides the loop's own, so its size is checked only where the
        // limit fixes it.
        if (limit) {
            ASSERT_EQ(e.logger().lines().size(), limit);
            EXPECT_EQ(e.logger().lines().back().text, "line 4");
        } else {
            EXPECT_TRUE(e.logger().contains("line 0"));
        }
        // The dump must show the same shortened records as the engine holds.
        const auto dump = nlohmann::json::parse(dumpJson(e));
        EXPECT_EQ(dump["sounds"].size(), kept);
        EXPECT_EQ(dump["services"].size(), kept);
    }
}

// A line written before the engine is made (the window's audio backend is made first)
// still reaches its dump: first, at time 0.
TEST(DumpRecords, LinesFromBeforeTheEngineComeFirst) {
    fw::takeHeldLines();  // whatever earlier cases left
    fw::log("before %d", 1);
    fw::log("before %d", 2);
    EngineConfig cfg;
    cfg.assetDir = FW_TEST_ASSETS;
    Engine e(cfg);
    // One frame moves the clock from 0 to 1/60 s, the 0.016666667 expected for the line logged
    // after it.
    e.step(Engine::kFrame);
    fw::log("after");
    const auto dump = nlohmann::json::parse(dumpJson(e));
    // The whole array is compared, so an extra line, a lost one or a changed order fails too.
    EXPECT_EQ(dump["log"], nlohmann::json::parse(R"([{"t": 0.0, "text": "before 1"}, {"t": 0.0, "text": "before 2"},
                                                   {"t": 0.016666667, "text": "after"}])"));
    EXPECT_TRUE(fw::takeHeldLines().empty()) << "handed over once";
}

// One run of the binary that must fail. A row gives either a script, which the test writes to a
// file, or a path that is passed on as it is.
struct BadRun {
    // Also the end of the test's name and of its scratch folder's, so it must be unique and hold
    // only letters, digits and underscores.
    const char* name;
    std::string script;  // @ stands for the scratch folder; empty: `path` is the script
    const char* path;
    const char* message;  // expected in the output
};

class FrostwickBadRun : public ::testing::TestWithParam<BadRun> {};

// Exit 2 with the reason on one line of its own, and nothing after the failing line has run.
TEST_P(FrostwickBadRun, ExitsTwoSayingWhy) {
    namespace fs = std::filesystem;
    const BadRun& c = GetParam();
    fs::path dir = fs::temp_directory_path() / ("fw-bad-" + std::to_string(::getpid()) + "-" + c.name);
    fs::create_directories(dir);
    std::string script = c.script, path = c.path;
    // Each search starts from the front again, so this relies on the folder's own path holding no
    // @.
    for (size_t p; (p = script.find('@')) != std::string::npos;) script.replace(p, 1, dir.string());
    if (path.empty()) {
        path = (dir / "s.txt").string();
        // Binary mode and a std::string, written by its length, carry a NUL byte into the file
        // unchanged.
        std::ofstream(path, std::ios::binary) << script;
    }
    int rc = 0;
    std::string out = runBinary("--headless --screen 96x128 --script " + path, rc);
    EXPECT_EQ(rc, 2) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    // Starting with the program's name and holding a single newline, the message has to be the
    // whole output.
    EXPECT_EQ(out.rfind("frostwick: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "said once, and no debug lines:\n" << out;
    // Rows with a bad line put this dump before it, which shows that the whole script is parsed
    // before any of it runs. Rows whose write fails put it after, which shows that the run stops
    // at the failure.
    EXPECT_FALSE(fs::exists(dir / "after.json")) << "a line after the failing one ran";
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FrostwickBadRun,
    ::testing::Values(
        BadRun{"line", "dump @/after.json\nfly 1 2\n", "", "line 2: unknown command 'fly'"},
        BadRun{"nul", "dump @/after.json\nwait 1\0002\n"s, "", "line 2: a NUL byte in the line"},
        BadRun{"huge", "dump @/after.json\nwait 1e12\n", "", "line 2: a time cannot exceed 86400 s"},
        BadRun{"folder", "", "/tmp", "cannot read script '/tmp': a folder, not a script"},
        BadRun{"missing", "", "/nonexistent/s.txt", "cannot read script '/nonexistent/s.txt': No such file"},
        BadRun{"endless", "", "/dev/zero", "cannot read script '/dev/zero': larger than 8 MiB"},
        BadRun{"dump_full", "wait 0.1\ndump /dev/full\ndump @/after.json\n", "",
               "line 2: cannot write /dev/full (No space left on device)"},
        BadRun{"shot_full", "wait 0.1\n\nshot /dev/full\ndump @/after.json\n", "",
               "line 3: cannot write /dev/full (No space left on device)"},
        BadRun{"dump_nodir", "dump @/no/such/folder/a.json\ndump @/after.json\n", "",
               "line 1: cannot write "},
        BadRun{"shot_nodir", "shot @/no/such/folder/a.png\ndump @/after.json\n", "",
               "/no/such/folder/a.png (No such file or directory)"}),
    [](const ::testing::TestParamInfo<BadRun>& i) { return std::string(i.param.name); });

TEST(FrostwickBinary, BadCommandLineExitsTwo) {
    int rc = 0;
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
    // Stops here on failure, since the files read below exist only after a good run.
    ASSERT_EQ(rc, 0) << out;
    std::ifstream in(dir / "a.json");
    auto j = nlohmann::json::parse(in);
    // The tap takes one frame of its own between the waits: 30 + 1 + 15 frames at 60 a second,
    // about 0.7667 s.
    EXPECT_NEAR(j["time"].get<double>(), 0.5 + 1.0 / 60 + 0.25, 1e-6);
    EXPECT_TRUE(j["scene"].is_string());
    SDL_Surface* shot = fwtest::loadPng((dir / "a.png").string());
    ASSERT_NE(shot, nullptr);
    // The shot has the size given by --screen.
    EXPECT_EQ(shot->w, 384);
    EXPECT_EQ(shot->h, 512);
    SDL_FreeSurface(shot);
    std::filesystem::remove_all(dir);
}

}  // namespace
