// The browser build's asset packs (web/packs.txt, read by web/pack.py): the list is
// what a whole play opens, scene by scene, each file in the first pack of the play
// order whose scene opens it; each stage's own pictures reach its last pack, so that
// waiting for them waits for all it opens. Then the waits themselves: the mode
// selection's sign on the chosen icon, the next stage, the pictures decoded ahead,
// and a pack that failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/asset_packs.h"
#include "engine/grownup.h"
#include "engine/replay.h"
#include "game/scenes/Level_Screen.h"
#include "game/scenes/Main_Screen.h"
#include "game/scenes/Splace_Screen.h"
#include "game/stages/Bowl_Fill_View.h"
#include "game/stages/Cake_Arrage.h"
#include "game/stages/Cake_Making.h"
#include "game/stages/Decoration_View.h"
#include "game/stages/Oven_View.h"
#include "game/stages/Process_2.h"
#include "game_fixture.h"
#include "stage_fixture.h"

namespace {

using frostwick::Pictures;
namespace fs = std::filesystem;

// A scene, the pack it is first played from and its own pictures.
struct Played {
    std::type_index type;
    std::string name;
    std::string pack;
    Pictures own, listed;  // Scene_Pictures; with Chosen_Pictures
    Pictures next;          // decoded ahead for the scenes after it, which list them
    bool ahead(const std::string& f) const {
        return std::count(next.begin(), next.end(), f) > 0 && std::count(listed.begin(), listed.end(), f) == 0;
    }
};

template <class T>
Played Scene(const char* name, const char* pack) {
    return {typeid(T), name, pack, T::Scene_Pictures(), frostwick::Join({T::Scene_Pictures(), T::Chosen_Pictures()}),
            T::Next_Pictures()};
}

// In play order: the start pack serves the splash, the menu and the mode selection.
std::vector<Played> Play_Order() {
    using namespace frostwick;
    return {Scene<Splace_Screen>("Splace_Screen", "start"),   Scene<Main_Screen>("Main_Screen", "start"),
            Scene<Level_Screen>("Level_Screen", "start"),     Scene<Cake_Making>("Cake_Making", "Cake_Making"),
            Scene<Process_2>("Process_2", "Process_2"),       Scene<Bowl_Fill_View>("Bowl_Fill_View", "Bowl_Fill_View"),
            Scene<Oven_View>("Oven_View", "Oven_View"),       Scene<Cake_Arrage>("Cake_Arrage", "Cake_Arrage"),
            Scene<Decoration_View>("Decoration_View", "Decoration_View")};
}

bool Packed(const std::string& name) {
    for (const char* ext : {".png", ".mp3", ".plist"})
        if (name.size() > std::string(ext).size() && name.rfind(ext) == name.size() - std::string(ext).size())
            return true;
    return false;
}

// Records every asset name opened, as the scene it is opened for: the one in its build,
// else the running one, or during a fade the one being left (it is there first). The
// pictures a scene decodes ahead are the next scenes' (in the browser they wait for
// their pack).
class Recorder : public fw::AssetPacks {
public:
    Recorder(fw::Engine& engine, const std::vector<Played>& order) : engine_(engine) {
        for (const Played& p : order) byType_.emplace(p.type, &p);
    }
    fw::PackState state(const std::string&) override { return fw::PackState::Here; }
    void opening(const std::string& name) override {
        if (!Packed(name)) return;
        const Played* who = nullptr;
        if (frostwick::Scene_In_Build) {
            who = byType_.at(*frostwick::Scene_In_Build);
        } else {
            const bool fading = engine_.director().isInTransition() && previous_;
            who = fading ? previous_ : running_;
        }
        if (who && who->ahead(name)) return;
        opened[who ? who->name : "-"].insert(name);
    }
    // Called each frame: follows the running scene.
    void follow(fw::Node* layer) {
        auto it = layer ? byType_.find(typeid(*layer)) : byType_.end();
        const Played* now = it == byType_.end() ? nullptr : it->second;
        if (now != running_) previous_ = running_, running_ = now;
    }
    std::map<std::string, std::set<std::string>> opened;

private:
    fw::Engine& engine_;
    std::map<std::type_index, const Played*> byType_;
    const Played* running_ = nullptr;
    const Played* previous_ = nullptr;
};

// web/packs.txt: "[pack] scenes..." opens a pack, each line after it one file.
struct Pack_List {
    std::vector<std::string> packs;            // in download order
    std::map<std::string, std::string> packOf;  // file -> pack
    std::string text;
};

Pack_List Read_Packs(const std::string& text) {
    Pack_List out;
    out.text = text;
    std::istringstream in(text);
    std::string line, pack;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            pack = line.substr(1, line.find(']') - 1);
            out.packs.push_back(pack);
        } else {
            out.packOf[line] = pack;
        }
    }
    return out;
}

class AssetPackList : public fwtest::LaunchTest {
protected:
    void TearDown() override {
        fw::setAssetPacks(nullptr);
        LaunchTest::TearDown();
    }
};

// The whole play, recorded; the list it gives against the one in web/packs.txt. With
// FW_WRITE_PACKS=1 the test writes the list it found there instead.
TEST_F(AssetPackList, IsWhatTheWholePlayOpensInPlayOrder) {
    const std::vector<Played> order = Play_Order();
    Boot({768, 1024});
    Recorder rec(*engine_, order);
    fw::setAssetPacks(&rec);
    engine_->setStepHook([&] { rec.follow(Scene_Object()); });
    ASSERT_TRUE(app_->applicationDidFinishLaunching());
    std::string error;
    fw::ReplayDriver driver(*engine_, *app_);
    ASSERT_TRUE(driver.run(fwtest::Full_Game_Commands(), error)) << error;

    // What each scene may open besides what this play opened: its listed pictures; on the
    // menu the grown-up check's panel; in every stage the hand's two effects; in the
    // decoration stage every praise voice (it praises by chance). The launch opens only
    // the music, before the splash: it has a pack of its own after the first, and starts
    // when that is here.
    std::map<std::string, std::set<std::string>> uses = rec.opened;
    EXPECT_EQ(uses["-"], std::set<std::string>{engine_->audio().music().name});
    uses["music"] = uses["-"];
    uses.erase("-");
    for (const Played& p : order) {
        uses[p.name].insert(p.listed.begin(), p.listed.end());
        if (p.pack != "start")
            uses[p.name].insert({"PhaseCompleteParticle.plist", "MV_ToolCompleteParticle.plist"});
    }
    for (const std::string& f : fw::GrownUpCheck::pictures()) uses["Main_Screen"].insert(f);
    for (const std::string& f : frostwick::Praise_Sounds()) uses["Decoration_View"].insert(f);

    // Each file in the first pack that needs it.
    std::vector<std::string> packs;
    std::map<std::string, std::vector<std::string>> scenesOf, filesOf;
    std::map<std::string, std::string> packOf;
    const auto put = [&](const std::string& pack, const std::set<std::string>& files) {
        if (std::find(packs.begin(), packs.end(), pack) == packs.end()) packs.push_back(pack);
        for (const std::string& f : files)
            if (packOf.emplace(f, pack).second) filesOf[pack].push_back(f);
    };
    for (const Played& p : order) {
        if (p.pack != "start" && !uses["music"].empty() && packOf.count(*uses["music"].begin()) == 0)
            put("music", uses["music"]);
        put(p.pack, uses[p.name]);
        scenesOf[p.pack].push_back(p.name);
    }
    // Every asset goes in some pack: one no scene opens would never be here.
    for (const auto& e : fs::directory_iterator(FW_TEST_ASSETS)) {
        const std::string f = e.path().filename().string();
        if (Packed(f)) {
            EXPECT_EQ(packOf.count(f), 1u) << f << " is opened by no scene of the play";
        }
    }
    for (const auto& [f, pack] : packOf)
        EXPECT_TRUE(fs::is_regular_file(fs::path(FW_TEST_ASSETS) / f)) << pack << ": " << f << " is not in assets/";

    std::ostringstream want;
    want << "# The browser build's asset packs, downloaded in this order (the order the game is\n"
            "# played): each holds the files its scenes open that no pack before it holds.\n"
            "# Written by tests/asset_packs_test.cpp (FW_WRITE_PACKS=1 ctest -R AssetPackList), read by\n"
            "# web/pack.py.\n";
    for (const std::string& pack : packs) {
        want << "[" << pack << "]";
        for (const std::string& s : scenesOf[pack]) want << " " << s;
        want << "\n";
        std::vector<std::string> files = filesOf[pack];
        std::sort(files.begin(), files.end());
        for (const std::string& f : files) want << f << "\n";
    }
    const fs::path listPath = fs::path(FW_SOURCE_DIR) / "web/packs.txt";
    if (const char* w = std::getenv("FW_WRITE_PACKS"); w && std::string(w) == "1") {
        std::ofstream(listPath) << want.str();
    }
    std::ifstream in(listPath);
    std::stringstream have;
    have << in.rdbuf();
    const Pack_List list = Read_Packs(have.str());
    EXPECT_EQ(list.text, want.str()) << "web/packs.txt is not what the play opens: FW_WRITE_PACKS=1 rewrites it";

    // A stage waits for its own pictures (the mode selection, or the stage before it):
    // the last pack they are in is the last of everything it opens.
    const auto index = [&](const std::string& f) {
        return std::find(packs.begin(), packs.end(), packOf.at(f)) - packs.begin();
    };
    for (const Played& p : order) {
        if (p.pack == "start") continue;
        long waited = 0, needs = 0;
        for (const std::string& f : p.own) waited = std::max<long>(waited, index(f));
        for (const std::string& f : uses[p.name]) needs = std::max<long>(needs, index(f));
        EXPECT_EQ(needs, waited) << p.name << " opens files of pack " << packs[needs]
                                 << " but waits only for pack " << packs[waited];
    }
}

// Packs the test says are still coming or have failed; everything else is here. Any
// file opened while its pack is not here is noted.
class Test_Packs : public fw::AssetPacks {
public:
    fw::PackState state(const std::string& name) override {
        if (failed.count(name)) return fw::PackState::Failed;
        return coming.count(name) ? fw::PackState::Coming : fw::PackState::Here;
    }
    void needed(const std::string& name) override { asked.push_back(name); }
    void opening(const std::string& name) override {
        if (state(name) != fw::PackState::Here) early.push_back(name);
    }
    std::set<std::string> coming, failed;
    std::vector<std::string> asked, early;
};

const fw::Vec2 kIcons[2] = {{567, 768}, {234, 340}};

class PackWaits : public fwtest::LaunchTest {
protected:
    void TearDown() override {
        fw::setAssetPacks(nullptr);
        LaunchTest::TearDown();
    }
    // The game launched and played to a mode selection that takes touch.
    void To_Level() {
        Boot({768, 1024});
        fw::setAssetPacks(&packs_);
        ASSERT_TRUE(app_->applicationDidFinishLaunching());
        engine_->advance(3.5);
        engine_->events().touchDown(0, {126, 614});
        engine_->advance(kFrame);
        engine_->events().touchUp(0, {126, 614});
        engine_->advance(2.5);
        ASSERT_EQ(Scene_Name(), "Level_Screen");
    }
    // These files are coming, but for those the splash, the menu and the mode selection show.
    void Coming(const Pictures& files) {
        using namespace frostwick;
        const Pictures start =
            Join({Splace_Screen::Scene_Pictures(), Main_Screen::Scene_Pictures(), Level_Screen::Scene_Pictures()});
        for (const std::string& f : files)
            if (std::find(start.begin(), start.end(), f) == start.end()) packs_.coming.insert(f);
        ASSERT_FALSE(packs_.coming.empty());
    }
    void Tap(fw::Vec2 p) {
        engine_->events().touchDown(0, p);
        engine_->advance(kFrame);
        engine_->events().touchUp(0, p);
    }
    Test_Packs packs_;
};

struct Mode_Case {
    int mode;
    const char* next;
};
const Mode_Case kModes[] = {{0, "Cake_Making"}, {1, "Decoration_View"}};

// The chosen icon wears a turning sign while its stage is coming, and the stage comes
// as soon as it is here; nothing of it is opened (nor decoded ahead) before.
TEST_F(PackWaits, TheChosenModeWaitsWithASignAndGoesOnOnceHere) {
    for (const Mode_Case& c : kModes) {
        SCOPED_TRACE(c.next);
        packs_ = {};
        Coming(frostwick::Level_Screen::Mode_Pictures(c.mode));
        To_Level();
        auto* l = Scene_As<frostwick::Level_Screen>();
        EXPECT_EQ(l->Wait_Sign, nullptr);
        Tap(kIcons[c.mode]);
        engine_->advance(0.5);
        ASSERT_NE(l->Wait_Sign, nullptr);
        EXPECT_EQ(l->Wait_Sign->getParent(), l->Mode_Icon[c.mode]);
        const float turned = l->Wait_Sign->getRotation();
        engine_->advance(3.0);
        EXPECT_EQ(Scene_Name(), "Level_Screen");
        EXPECT_FALSE(engine_->director().isInTransition());
        EXPECT_NE(l->Wait_Sign->getRotation(), turned);
        EXPECT_FALSE(Touch_On());  // one choice, kept: no touch nor key until the stage comes
        packs_.coming.clear();
        engine_->advance(0.1 + kFrame);
        EXPECT_EQ(Scene_Name(), c.next);
        EXPECT_TRUE(engine_->director().isInTransition());
        EXPECT_EQ(l->Wait_Sign, nullptr);
        EXPECT_EQ(packs_.early, std::vector<std::string>{}) << "opened before its pack was here";
        EXPECT_TRUE(packs_.asked.empty());
        TearDown();
    }
}

// A pack that failed: the page is told which file the game waits on (it shows its
// message), and nothing of the stage is built.
TEST_F(PackWaits, AFailedPackIsNamedToThePage) {
    for (const Mode_Case& c : kModes) {
        SCOPED_TRACE(c.next);
        const Pictures files = frostwick::Level_Screen::Mode_Pictures(c.mode);
        packs_ = {};
        packs_.failed.insert(files.back());
        To_Level();
        Tap(kIcons[c.mode]);
        engine_->advance(2.0);
        EXPECT_EQ(Scene_Name(), "Level_Screen");
        EXPECT_EQ(packs_.asked, std::vector<std::string>{files.back()});
        EXPECT_EQ(packs_.early, std::vector<std::string>{});
        TearDown();
    }
}

// What reaches the mixer's music; `ahead`: a backend that decodes ahead (the window's).
class Music_Heard : public fw::AudioBackend {
public:
    Music_Heard(std::vector<std::string>& out, bool ahead) : out_(out), ahead_(ahead) {}
    void playMusic(const std::string& path, bool) override { out_.push_back(fs::path(path).filename().string()); }
    bool decodesAhead() const override { return ahead_; }

private:
    std::vector<std::string>& out_;
    bool ahead_;
};

// The music asked for at the launch while its pack is coming starts once that is here,
// once; if the pack fails the game goes on without it, saying so once. A backend decoding
// ahead has the file checked in the decoding time, else within a second.
TEST_F(PackWaits, TheMusicStartsWhenItsPackIsHere) {
    for (const bool ahead : {false, true})
    for (const bool arrives : {true, false}) {
        SCOPED_TRACE(std::string(arrives ? "arrives" : "fails") + (ahead ? ", decoding ahead" : ""));
        std::vector<std::string> heard;
        packs_ = {};
        packs_.coming.insert("velmoth_BG.mp3");
        Boot({768, 1024}, std::make_unique<Music_Heard>(heard, ahead));
        fw::setAssetPacks(&packs_);
        ASSERT_TRUE(app_->applicationDidFinishLaunching());
        engine_->advance(1.0);
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(engine_->audio().music().name, "velmoth_BG.mp3");
        packs_.coming.clear();
        if (!arrives) packs_.failed.insert("velmoth_BG.mp3");
        if (ahead && arrives) {
            engine_->advance(0.5);
            EXPECT_TRUE(heard.empty()) << "not checked yet";
            engine_->audio().decodeAhead(1.0);
            engine_->step(fw::Engine::kFrame);
            EXPECT_EQ(heard, std::vector<std::string>{"velmoth_BG.mp3"}) << "checked: it starts at the next tick";
        }
        engine_->advance(1.0);
        EXPECT_EQ(heard, arrives ? std::vector<std::string>{"velmoth_BG.mp3"} : std::vector<std::string>{});
        const char* said = "Audio: the music 'velmoth_BG.mp3' did not arrive, the game plays on without it";
        EXPECT_EQ(engine_->logger().contains(said), !arrives);
        EXPECT_EQ(packs_.early, std::vector<std::string>{});
        TearDown();
    }
}

// A stage done before the next one is here stays as it is, then hands over.
class NextStageWaits : public fwtest::StageTest {
protected:
    void TearDown() override {
        fw::setAssetPacks(nullptr);
        StageTest::TearDown();
    }
    // The next stage's pictures that this one does not hold already.
    template <class T, class Next>
    void Check(const char* next) {
        SCOPED_TRACE(next);
        T* stage = Start<T>();
        packs_ = {};
        fw::setAssetPacks(&packs_);
        const std::vector<std::string> held = engine_->textures().names();
        for (const std::string& f : Next::Scene_Pictures())
            if (std::find(held.begin(), held.end(), f) == held.end()) packs_.coming.insert(f);
        ASSERT_FALSE(packs_.coming.empty());
        At(2.0);
        stage->NextScen();
        engine_->advance(2.0);
        EXPECT_NE(Stage<T>(), nullptr) << "left before the next stage was here";
        EXPECT_FALSE(engine_->director().isInTransition());
        packs_.coming.clear();
        engine_->advance(0.1 + kFrame);
        EXPECT_EQ(Scene_Name(), next);
        EXPECT_EQ(packs_.early, std::vector<std::string>{});
        TearDown();
    }
    Test_Packs packs_;
};

TEST_F(NextStageWaits, ForTheNextStagesPictures) {
    using namespace frostwick;
    Check<Cake_Making, Process_2>("Process_2");
    Check<Process_2, Bowl_Fill_View>("Bowl_Fill_View");
    Check<Bowl_Fill_View, Oven_View>("Oven_View");
    Check<Oven_View, Cake_Arrage>("Cake_Arrage");
    Check<Cake_Arrage, Decoration_View>("Decoration_View");
}

}  // namespace
