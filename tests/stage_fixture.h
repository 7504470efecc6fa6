// Set-up shared by the kitchen stage tests: one stage run headless on the
// virtual clock with the game's assets, and small touch helpers that take
// points in the stage layer's own coordinates (so they also hit the right
// place when the tall-display fit has moved and squeezed the layer).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/node.h"
#include "game/app/AppDelegate.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/overlay/Hand_Indication.h"

namespace fwtest {

class StageTest : public ::testing::Test {
public:  // the case tables of the tests call the helpers
    static constexpr double kFrame = fw::Engine::kFrame;

    // Builds stage T as the running scene; `screen` is classified first, so a
    // tall screen (640x1136) sets `isIphon5`.
    template <class T>
    T* Start(fw::Size screen = {768, 1024}) {
        if (engine_) TearDown();
        frostwick::Reset_Process_Values();
        fw::EngineConfig cfg;
        cfg.assetDir = FW_TEST_ASSETS;
        cfg.screen = screen;
        engine_ = std::make_unique<fw::Engine>(cfg);
        engine_->director().setOpenGLView(std::make_unique<fw::View>("Frostwick", screen));
        frostwick::Classify_Display(screen);
        engine_->director().getOpenGLView()->setDesignResolutionSize(768, 1024, fw::FitPolicy::ExactFit);
        engine_->director().runWithScene(T::createScene());
        built_ = engine_->time();
        return Stage<T>();
    }
    void TearDown() override {
        if (engine_) engine_->director().shutdown();
        engine_.reset();
        frostwick::Reset_Process_Values();
    }

    fw::Node* Scene_Object() const {
        fw::Scene* s = engine_->director().getRunningScene();
        return s && !s->getChildren().empty() ? s->getChildren().front().get() : nullptr;
    }
    template <class T>
    T* Stage() const { return dynamic_cast<T*>(Scene_Object()); }
    std::string Scene_Name() const {
        fw::Node* n = Scene_Object();
        return n ? n->className() : "";
    }

    // Runs the clock to `t` seconds after the stage was built.
    void At(double t) { engine_->advance(t - (engine_->time() - built_)); }
    double Now() const { return engine_->time() - built_; }

    // Window point of a point in the running scene's layer.
    fw::Vec2 W(fw::Vec2 p) const { return Scene_Object()->convertToWorldSpace(p); }
    void Down(fw::Vec2 p) { engine_->events().touchDown(0, W(p)); }
    void Move(fw::Vec2 p) { engine_->events().touchMove(0, W(p)); }
    void Up(fw::Vec2 p) { engine_->events().touchUp(0, W(p)); }
    // Down, one frame, up: a tap.
    void Tap(fw::Vec2 p) {
        Down(p);
        engine_->advance(kFrame);
        Up(p);
    }
    // Down at `from`, a frame, move to `to`, a frame, release at `to`.
    void Drag(fw::Vec2 from, fw::Vec2 to) {
        Down(from);
        engine_->advance(kFrame);
        Move(to);
        engine_->advance(kFrame);
        Up(to);
    }
    void Back_Key() { engine_->events().keyReleased(fw::kKeyBack); }
    bool Touch_On() const { return engine_->events().isEnabled(); }

    size_t Sound_Mark() const { return engine_->audio().sounds().size(); }
    std::vector<std::string> Sounds_From(size_t from) const {
        std::vector<std::string> out;
        const auto& s = engine_->audio().sounds();
        for (size_t i = from; i < s.size(); ++i) out.push_back(s[i].name);
        return out;
    }
    std::vector<std::string> Loops() const { return engine_->audio().loopingEffects(); }

    // The stage's guidance hand is shown (not parked, not transparent).
    static bool Hand_Shown(frostwick::Hand_Indication* h) {
        return h->Hand_Sprite->getPosition() != frostwick::kParked && h->Hand_Sprite->getOpacity() > 0;
    }

    std::unique_ptr<fw::Engine> engine_;
    double built_ = 0;
};

inline void Expect_Near(fw::Vec2 got, fw::Vec2 want, float tol = 0.5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

}  // namespace fwtest
