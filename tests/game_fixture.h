// Set-up shared by the tests that run the real game headless: an engine on the
// game's assets, the running scene's layer and name, and what was heard.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/replay.h"
#include "game/app/AppDelegate.h"
#include "game/app/globals.h"

namespace fwtest {

// The commands of docs/replays/full_game.txt, from its block `## from` on (all of them
// when `from` is empty).
inline std::vector<fw::ReplayCommand> Full_Game_Commands(const std::string& from = "") {
    std::ifstream in(std::filesystem::path(FW_SOURCE_DIR) / "docs/replays/full_game.txt");
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    if (!from.empty()) text = text.substr(text.find("## " + from));
    std::vector<fw::ReplayCommand> commands;
    std::string error;
    EXPECT_TRUE(fw::parseReplayScript(text, commands, error)) << error;
    return commands;
}

class GameTest : public ::testing::Test {
public:  // the case tables of the tests call the helpers
    static constexpr double kFrame = fw::Engine::kFrame;

    // A fresh engine with a `screen`-sized window and the process values reset;
    // `audio` replaces the default backend (to record what reaches it).
    void Make_Engine(fw::Size screen = {768, 1024}, std::unique_ptr<fw::AudioBackend> audio = nullptr) {
        frostwick::Reset_Process_Values();
        fw::EngineConfig cfg;
        cfg.assetDir = FW_TEST_ASSETS;
        cfg.screen = screen;
        engine_ = std::make_unique<fw::Engine>(cfg, std::move(audio));
        engine_->director().setOpenGLView(std::make_unique<fw::View>("Frostwick", screen));
    }
    void TearDown() override {
        if (engine_) engine_->director().shutdown();
        engine_.reset();
        frostwick::Reset_Process_Values();
    }

    // The running scene's first child: the layer the game put in it.
    fw::Node* Scene_Object() const {
        fw::Scene* s = engine_->director().getRunningScene();
        return s && !s->getChildren().empty() ? s->getChildren().front().get() : nullptr;
    }
    template <class T>
    T* Scene_As() const { return dynamic_cast<T*>(Scene_Object()); }
    std::string Scene_Name() const {
        fw::Node* n = Scene_Object();
        return n ? n->className() : "";
    }

    void Back_Key() { engine_->events().keyReleased(fw::kKeyBack); }
    bool Touch_On() const { return engine_->events().isEnabled(); }

    // Effect names requested from index `from` on.
    size_t Sound_Mark() const { return engine_->audio().sounds().size(); }
    std::vector<std::string> Sounds_From(size_t from = 0) const {
        std::vector<std::string> out;
        const auto& s = engine_->audio().sounds();
        for (size_t i = from; i < s.size(); ++i) out.push_back(s[i].name);
        return out;
    }
    std::vector<std::string> Loops() const { return engine_->audio().loopingEffects(); }
    // Service calls of `op` with `arg` so far.
    int Calls(const std::string& op, const std::string& arg) const {
        int n = 0;
        for (auto& c : engine_->services().calls()) n += c.op == op && c.arg == arg;
        return n;
    }

    std::unique_ptr<fw::Engine> engine_;
};

// The game as launched by the platform: an engine and the app delegate.
class LaunchTest : public GameTest {
public:
    // The engine and a delegate that has not launched yet; `audio` as for Make_Engine.
    void Boot(fw::Size screen, std::unique_ptr<fw::AudioBackend> audio = nullptr) {
        Make_Engine(screen, std::move(audio));
        app_ = std::make_unique<frostwick::AppDelegate>();
    }
    void TearDown() override {
        if (engine_) engine_->director().shutdown();
        app_.reset();
        GameTest::TearDown();
    }

    std::unique_ptr<frostwick::AppDelegate> app_;
};

}  // namespace fwtest
