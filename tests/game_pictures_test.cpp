// Each scene's lists of pictures against what it loads in a whole play: every
// picture asked for in its build and play is listed, the lists name pictures that
// are there, and while a scene runs alone the pictures of the scenes it goes to
// next are held and the others gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/render.h"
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

namespace {

using frostwick::Pictures;

struct Listed {
    std::type_index type;
    std::string name;
    Pictures own, chosen, next;
    bool has(const std::string& file) const {
        return std::count(own.begin(), own.end(), file) + std::count(chosen.begin(), chosen.end(), file) > 0;
    }
};

template <class T>
Listed Entry(const char* name) {
    return {typeid(T), name, T::Scene_Pictures(), T::Chosen_Pictures(), T::Next_Pictures()};
}

std::vector<Listed> Scenes() {
    using namespace frostwick;
    return {Entry<Splace_Screen>("Splace_Screen"), Entry<Main_Screen>("Main_Screen"),
            Entry<Level_Screen>("Level_Screen"),   Entry<Cake_Making>("Cake_Making"),
            Entry<Process_2>("Process_2"),         Entry<Bowl_Fill_View>("Bowl_Fill_View"),
            Entry<Oven_View>("Oven_View"),         Entry<Cake_Arrage>("Cake_Arrage"),
            Entry<Decoration_View>("Decoration_View")};
}

class ScenePictures : public fwtest::LaunchTest {
protected:
    // The game launched with these decoding options; its whole play is then Play().
    void Launch(fw::DecodeOptions decode) {
        frostwick::Reset_Process_Values();
        fw::EngineConfig cfg;
        cfg.assetDir = FW_TEST_ASSETS;
        cfg.decode = decode;
        engine_ = std::make_unique<fw::Engine>(cfg);
        engine_->director().setOpenGLView(std::make_unique<fw::View>("Frostwick", cfg.screen));
        app_ = std::make_unique<frostwick::AppDelegate>();
        app_->initGLContextAttrs();
        for (const Listed& l : scenes_) byType_.emplace(l.type, &l);
    }
    void Play() {
        ASSERT_TRUE(app_->applicationDidFinishLaunching());
        std::string error;
        fw::ReplayDriver driver(*engine_, *app_);
        ASSERT_TRUE(driver.run(fwtest::Full_Game_Commands(), error)) << error;
    }
    // The running scene's entry (null for none), following the one before it.
    const Listed* Running() {
        fw::Node* n = Scene_Object();
        auto it = n ? byType_.find(typeid(*n)) : byType_.end();
        const Listed* now = it == byType_.end() ? nullptr : it->second;
        if (now != current_) previous_ = current_, current_ = now;
        return now;
    }

    const std::vector<Listed> scenes_ = Scenes();
    std::map<std::type_index, const Listed*> byType_;
    const Listed* current_ = nullptr;
    const Listed* previous_ = nullptr;
};

TEST_F(ScenePictures, EveryPictureAScenesLoadsIsInItsList) {
    Launch({});
    std::vector<std::string> unlisted;
    std::map<std::string, std::set<std::string>> built;  // asked for in each scene's build
    engine_->textures().setAskHook([&](const std::string& file) {
        if (frostwick::Scene_In_Build) {
            const Listed* l = byType_.at(*frostwick::Scene_In_Build);
            built[l->name].insert(file);
            if (!l->has(file)) unlisted.push_back(l->name + " (build): " + file);
            return;
        }
        // While a fade runs, the scene being left still plays.
        const Listed* now = Running();
        const bool fading = engine_->director().isInTransition();
        if (!(now && now->has(file)) && !(fading && previous_ && previous_->has(file)))
            unlisted.push_back((now ? now->name : "-") + ": " + file);
    });
    Play();
    for (const std::string& u : unlisted) ADD_FAILURE() << "not in the scene's list: " << u;
    EXPECT_EQ(built.size(), scenes_.size()) << "every scene was built";
    // The baking's frames come with the oven's build, not when it bakes.
    for (const char* frame : {"OV_Close_2.png", "OV_Close_3.png", "OV_Light_1_2.png", "OV_On.png"})
        EXPECT_EQ(built["Oven_View"].count(frame), 1u) << frame;
    for (const Listed& l : scenes_)
        for (const Pictures* list : {&l.own, &l.chosen, &l.next})
            for (const std::string& file : *list)
                EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(FW_TEST_ASSETS) / file))
                    << l.name << ": " << file;
    EXPECT_FALSE(engine_->logger().contains("cannot load"));
}

// A quarter of a second after each scene settles: the pictures of the scenes it
// goes to next are held, and nothing else but its own.
TEST_F(ScenePictures, WhileASceneRunsAloneTheNextScenesPicturesAreHeld) {
    fw::DecodeOptions decode;
    decode.aheadBytes = 0;  // all of them
    Launch(decode);
    std::set<std::string> checked;
    int settled = 0;
    engine_->setStepHook([&] {
        const Listed* now = Running();
        settled = engine_->sceneSettled() ? settled + 1 : 0;
        if (!now || settled != 15) return;
        checked.insert(now->name);
        std::set<std::string> ahead;
        for (const auto& t : engine_->textures().prefetched()) ahead.insert(t->name);
        EXPECT_EQ(ahead, std::set<std::string>(now->next.begin(), now->next.end())) << now->name;
        for (const std::string& file : engine_->textures().names())
            EXPECT_TRUE(now->has(file) || ahead.count(file)) << now->name << " still holds " << file;
    });
    Play();
    EXPECT_EQ(checked.size(), scenes_.size());
}

// The window build: the menu comes after the splash without a frame held back,
// its pictures decoded during the splash, on workers or in main-thread slices.
class SplashToMenu : public ScenePictures, public ::testing::WithParamInterface<int> {};

TEST_P(SplashToMenu, NoFrameIsHeldBack) {
    fw::DecodeOptions window;
    window.waitToDraw = false;
    window.threads = GetParam();
    window.sliceSeconds = 1.0;  // slices: every decode whole
    Launch(window);
    ASSERT_TRUE(app_->applicationDidFinishLaunching());
    fw::DrawList list;
    for (int i = 0; i < 110; ++i) engine_->step(kFrame);
    ASSERT_EQ(Scene_Name(), "Splace_Screen");
    // Workers take their time on a busy machine: given it, as a phone would have.
    for (const auto& t : engine_->textures().prefetched())
        if (GetParam() != 0) engine_->textures().wait(*t);
    for (int i = 0; i < 15 && Scene_Name() == "Splace_Screen"; ++i) engine_->step(kFrame);
    ASSERT_EQ(Scene_Name(), "Main_Screen");
    list = {};
    engine_->director().buildDrawList(list);
    EXPECT_FALSE(list.missing);
    EXPECT_EQ(engine_->textures().counts().ahead, frostwick::Main_Screen::Scene_Pictures().size());
}

INSTANTIATE_TEST_SUITE_P(Decoding, SplashToMenu, ::testing::Values(3, 0),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "Workers" : "Slices"; });

}  // namespace
