// The director runs one scene at a time and replaces it, at once or with a fade
// through black. It also owns the view: the screen's frame size in pixels and the
// logical design size fitted onto it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geom.h"

namespace fw {

class Scene;
class Node;
class Overlay;
struct DrawList;

enum class FitPolicy { ExactFit };

class View {
public:
    View(std::string name, Size frame) : name_(std::move(name)), frame_(frame) {}
    const std::string& name() const { return name_; }
    Size getFrameSize() const { return frame_; }
    void setFrameSize(Size s) { frame_ = s; }
    // Logical size stretched onto the frame, both axes independently.
    void setDesignResolutionSize(float w, float h, FitPolicy policy);
    bool hasDesignSize() const { return hasDesign_; }
    Size getDesignResolutionSize() const { return hasDesign_ ? design_ : frame_; }
    // Frame pixel (origin top-left) to logical point (origin bottom-left), and back.
    Vec2 frameToLogical(Vec2 px) const;
    Vec2 logicalToFrame(Vec2 p) const;

private:
    std::string name_;
    Size frame_;
    Size design_;
    bool hasDesign_ = false;
};

class Director {
public:
    Director();
    ~Director();

    void runWithScene(std::shared_ptr<Scene> scene);
    // A replacement asked for while a fade is under way is dropped.
    void replaceScene(std::shared_ptr<Scene> scene);
    // The old scene fades to black over the first half, the new one appears over the second.
    // The old one keeps running, without input, until the fade ends and releases it.
    void replaceSceneFade(std::shared_ptr<Scene> scene, float seconds);
    Scene* getRunningScene() const { return running_.get(); }
    // The running game scene's class: the first layer under the engine scene (the
    // engine scene's own without one), empty without a running scene.
    std::string runningSceneName() const;
    bool isInTransition() const { return outgoing_ != nullptr || fadeTotal_ > 0; }

    // The engine's own panel over the scene (overlay.h), one at a time: false when one is
    // shown already. It closes when the running scene changes, since the scene it covers
    // asked for it.
    bool showOverlay(std::shared_ptr<Overlay> overlay);
    void closeOverlay();
    std::shared_ptr<Overlay> getOverlay() const { return overlay_; }

    View* getOpenGLView() const { return view_.get(); }
    void setOpenGLView(std::unique_ptr<View> v) { view_ = std::move(v); }
    // Logical window size (the frame size until a design size is set).
    Size getWinSize() const;
    // A touch's view point (origin top-left) to drawing coordinates (origin bottom-left).
    Vec2 convertToGL(Vec2 viewPoint) const;

    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { stats_ = on; }
    bool isDisplayStats() const { return stats_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    void end() { ended_ = true; }
    bool hasEnded() const { return ended_; }

    // Releases every scene; nothing runs afterwards.
    void shutdown();
    // One frame of scene bookkeeping (transition progress, the release of a faded-out
    // scene); the engine calls it before the scheduler.
    void tick(double dt);
    // Builds the frame as the player sees it.
    void buildDrawList(DrawList& out) const;

private:
    void setRunning(std::shared_ptr<Scene> scene);
    void finishTransition();

    std::unique_ptr<View> view_;
    std::shared_ptr<Scene> running_;
    std::shared_ptr<Scene> outgoing_;  // runs through the fade, drawn during its first half
    float fadeTotal_ = 0, fadeElapsed_ = 0;
    std::shared_ptr<Overlay> overlay_;
    std::vector<std::shared_ptr<Node>> graveyard_;  // released at the next tick, never mid call-back
    void bury(std::shared_ptr<Node> s);
    double interval_ = 1.0 / 60.0;
    bool stats_ = false;
    bool animating_ = true;
    bool ended_ = false;
};

}  // namespace fw
