// The director: the running scene, replacements and fades, the view.
#include "director.h"

#include <algorithm>

#include "engine.h"
#include "node.h"
#include "overlay.h"
#include "render.h"

namespace fw {

// Moves the game from scene to scene and assembles what is drawn. Every new scene enters through
// setRunning(), which closes the overlay first; the old one leaves at once, or stays in outgoing_
// until tick() ends the fade. Scenes and overlays that leave go to the graveyard and are freed by
// a later tick(). A fadeTotal_ above zero marks a fade under way, and further replacements are
// dropped until it is back to zero.
std::string Director::runningSceneName() const {
    if (!running_) return {};
    for (auto& c : running_->getChildren())
        if (dynamic_cast<Layer*>(c.get())) return c->className();
    return running_->className();
}

void View::setDesignResolutionSize(float w, float h, FitPolicy) {
    design_ = {w, h};
    hasDesign_ = true;
}

// With a 1536x2048 frame and a 768x1024 design, pixel (384, 512) becomes (192, 768): halved, then
// y flipped. An empty frame scales by 1 instead of dividing by zero.
Vec2 View::frameToLogical(Vec2 px) const {
    Size d = getDesignResolutionSize();
    float sx = frame_.width > 0 ? d.width / frame_.width : 1;
    float sy = frame_.height > 0 ? d.height / frame_.height : 1;
    return {px.x * sx, d.height - px.y * sy};
}

Vec2 View::logicalToFrame(Vec2 p) const {
    Size d = getDesignResolutionSize();
    float sx = d.width > 0 ? frame_.width / d.width : 1;
    float sy = d.height > 0 ? frame_.height / d.height : 1;
    return {p.x * sx, (d.height - p.y) * sy};
}

Director::Director() = default;
Director::~Director() { shutdown(); }

void Director::shutdown() {
    // Closing the overlay buries it, so this comes before the graveyard is emptied.
    closeOverlay();
    if (running_ && running_->isRunning()) running_->onExit();
    if (outgoing_ && outgoing_->isRunning()) outgoing_->onExit();
    running_.reset();
    outgoing_.reset();
    graveyard_.clear();
    fadeTotal_ = fadeElapsed_ = 0;
}

void Director::bury(std::shared_ptr<Node> s) {
    if (s) graveyard_.push_back(std::move(s));
}

Size Director::getWinSize() const {
    if (view_) return view_->getDesignResolutionSize();
    return Engine::exists() ? Engine::get().config().screen : Size(768, 1024);
}

// Flips y without scaling: the point is already in logical units, so at height 1024 a y of 100
// becomes 924.
Vec2 Director::convertToGL(Vec2 viewPoint) const {
    Size win = getWinSize();
    return {viewPoint.x, win.height - viewPoint.y};
}

bool Director::showOverlay(std::shared_ptr<Overlay> overlay) {
    if (!overlay || overlay_) return false;
    overlay_ = std::move(overlay);
    overlay_->onEnter();
    return true;
}

void Director::closeOverlay() {
    if (!overlay_) return;
    if (overlay_->isRunning()) overlay_->onExit();
    // Freed at the next tick: we may be inside one of its own call-backs.
    bury(std::move(overlay_));
    overlay_.reset();
}

void Director::setRunning(std::shared_ptr<Scene> scene) {
    closeOverlay();
    running_ = std::move(scene);
    // running_ is set before onEnter(), so code run there already finds the new scene as the
    // running one.
    if (running_ && !running_->isRunning()) running_->onEnter();
}

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    if (running_) {
        replaceScene(std::move(scene));
        return;
    }
    setRunning(std::move(scene));
}

// tick() calls this after emptying the graveyard, so the outgoing scene is freed one tick later.
void Director::finishTransition() {
    if (outgoing_ && outgoing_->isRunning()) outgoing_->onExit();
    bury(std::move(outgoing_));
    outgoing_.reset();
    fadeTotal_ = fadeElapsed_ = 0;
}

void Director::replaceScene(std::shared_ptr<Scene> scene) {
    if (!scene || isInTransition()) return;
    if (running_) {
        // Marked before onExit(), so the scene already counts as left while its exit code runs.
        running_->markLeft();
        if (running_->isRunning()) running_->onExit();
        // Freed at the next tick: we may be inside one of its own call-backs.
        bury(std::move(running_));
    }
    setRunning(std::move(scene));
}

void Director::replaceSceneFade(std::shared_ptr<Scene> scene, float seconds) {
    if (!scene) return;
    if (seconds <= 0) {
        replaceScene(std::move(scene));
        return;
    }
    if (isInTransition()) return;
    if (running_) running_->markLeft();
    outgoing_ = std::move(running_);
    // Set before the new scene enters, so a replacement asked for from its onEnter() is dropped.
    fadeTotal_ = seconds;
    fadeElapsed_ = 0;
    setRunning(std::move(scene));
}

void Director::tick(double dt) {
    graveyard_.clear();
    if (fadeTotal_ > 0) {
        fadeElapsed_ += static_cast<float>(dt);
        // The tolerance absorbs rounding in the summed frame times, which could otherwise cost the
        // fade an extra tick.
        if (fadeElapsed_ + 1e-6f >= fadeTotal_) finishTransition();
    }
}

void Director::buildDrawList(DrawList& out) const {
    out.clear();
    out.logical = getWinSize();
    Scene* shown = running_.get();
    if (fadeTotal_ > 0) {
        // For a 1 second fade: at 0.25 the old scene is under a veil of 0.5, at 0.5 the new one
        // under 1, at 0.75 the new one under 0.5.
        float half = fadeTotal_ / 2;
        if (fadeElapsed_ < half) {
            shown = outgoing_.get();
            out.veil = std::clamp(fadeElapsed_ / half, 0.0f, 1.0f);
        } else {
            out.veil = std::clamp(1.0f - (fadeElapsed_ - half) / half, 0.0f, 1.0f);
        }
    }
    if (shown) shown->visit(out, Affine::identity());
    // Above the scene (under a fade's veil: it closes when the scene changes anyway).
    if (overlay_) overlay_->visit(out, Affine::identity());
}

}  // namespace fw
