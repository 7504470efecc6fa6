// Set-up shared by the kitchen stage tests: one stage run headless on the
// virtual clock with the game's assets, and small touch helpers that take
// points in the stage layer's own coordinates (so they also hit the right
// place when the tall-display fit has moved and squeezed the layer).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/app/AppDelegate.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/overlay/Hand_Indication.h"
#include "game_fixture.h"

namespace fwtest {

// The tall display (classified as `isIphon5`).
inline constexpr fw::Size kTall{640, 1136};

class StageTest : public GameTest {
public:  // the case tables of the tests call the helpers
    // Builds stage T as the running scene; `screen` is classified first, so a
    // tall screen (kTall) sets `isIphon5`. `audio` as for Make_Engine.
    template <class T>
    T* Start(fw::Size screen = {768, 1024}, std::unique_ptr<fw::AudioBackend> audio = nullptr) {
        if (engine_) TearDown();
        Make_Engine(screen, std::move(audio));
        frostwick::Classify_Display(screen);
        engine_->director().getOpenGLView()->setDesignResolutionSize(768, 1024, fw::FitPolicy::ExactFit);
        engine_->director().runWithScene(T::createScene());
        built_ = engine_->time();
        return Stage<T>();
    }

    template <class T>
    T* Stage() const { return Scene_As<T>(); }

    // Runs the clock to `t` seconds after the stage was built.
    void At(double t) { engine_->advance(t - (engine_->time() - built_)); }
    double Now() const { return engine_->time() - built_; }

    // The layer whose coordinates the touch helpers take: the running scene's.
    virtual fw::Node* Touch_Layer() const { return Scene_Object(); }
    // Window point of a point in that layer (the point as it is without one).
    fw::Vec2 W(fw::Vec2 p) const {
        fw::Node* n = Touch_Layer();
        return n ? n->convertToWorldSpace(p) : p;
    }
    void Down(fw::Vec2 p, int id = 0) { engine_->events().touchDown(id, W(p)); }
    void Move(fw::Vec2 p, int id = 0) { engine_->events().touchMove(id, W(p)); }
    void Up(fw::Vec2 p, int id = 0) { engine_->events().touchUp(id, W(p)); }
    // Down, one frame, up: a tap.
    void Tap(fw::Vec2 p, int id = 0) {
        Down(p, id);
        engine_->advance(kFrame);
        Up(p, id);
    }
    // Down at `from`, then `moves` frames each with a move an even step nearer
    // `to` (the last one at `to`), a frame, and the release at `to` if `up`.
    void Drag(fw::Vec2 from, fw::Vec2 to, int moves = 1, bool up = true) {
        Down(from);
        for (int i = 1; i <= moves; ++i) {
            engine_->advance(kFrame);
            Move(i == moves ? to : from + (to - from) * (float(i) / float(moves)));
        }
        engine_->advance(kFrame);
        if (up) Up(to);
    }

    // Time after the build of the first request of `name` from index `from` on, -1 if none.
    double Sound_Time(const std::string& name, size_t from = 0) const {
        const auto& s = engine_->audio().sounds();
        for (size_t i = from; i < s.size(); ++i)
            if (s[i].name == name) return s[i].t - built_;
        return -1;
    }

    // Runs the clock until no fade is under way; returns the time that took.
    double Finish_Fade() {
        const double from = engine_->time();
        for (int i = 0; i < 600 && engine_->director().isInTransition(); ++i) engine_->step(kFrame);
        return engine_->time() - from;
    }
    // Everything visible of a tree, one line per node: a change shows that something of it ran.
    static std::string Tree_State(const fw::Node* n) {
        std::string out = fw::format("%s %s %.3f,%.3f %.3f,%.3f %.2f %d %d %d\n", n->getName().c_str(),
                                     n->pictureName().c_str(), n->getPositionX(), n->getPositionY(),
                                     n->getScaleX(), n->getScaleY(), n->getRotation(), n->getOpacity(),
                                     n->isVisible(), n->getNumberOfRunningActions());
        for (const auto& c : n->getChildren()) out += Tree_State(c.get());
        return out;
    }

    // The stage's guidance hand is shown (not parked, not transparent).
    static bool Hand_Shown(frostwick::Hand_Indication* h) {
        return h->Hand_Sprite->getPosition() != frostwick::kParked && h->Hand_Sprite->getOpacity() > 0;
    }

    double built_ = 0;
};

inline void Expect_Near(fw::Vec2 got, fw::Vec2 want, float tol = 0.5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}
// A node's position, named in the failure.
inline void Expect_At(fw::Node* n, fw::Vec2 p, float tol = 0.5f) {
    EXPECT_NEAR(n->getPositionX(), p.x, tol) << n->getName();
    EXPECT_NEAR(n->getPositionY(), p.y, tol) << n->getName();
}

}  // namespace fwtest
