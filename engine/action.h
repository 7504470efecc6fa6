// Timed actions run on nodes: moves, scales, rotations, jumps, fades, instant
// steps, composition (sequence, together, repeat), easing and frame animations.
//
// Every action is driven by seek(T): T is the time since its start, 0..duration.
// Composites map T onto their children, so long chains never drift.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geom.h"

namespace fw {

class Node;
class Action;
using ActionPtr = std::unique_ptr<Action>;

class Action {
public:
    virtual ~Action() = default;
    // Seconds; 0 for instant actions, infinity for repeat-forever.
    double duration() const { return duration_; }
    // Captures the target's start state; called again for each cycle of a repeat.
    virtual void start(Node* target) { target_ = target; }
    // Moves the action to time T (0 <= T <= duration) since its start.
    virtual void seek(double T) = 0;
    Node* target() const { return target_; }
    // Marks the action stopped; composites stop their children, so no later step runs.
    virtual void stop() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

protected:
    // True while later steps may still run: not stopped and the target still in the running scene.
    bool live() const;
    explicit Action(double duration) : duration_(duration) {}
    Node* target_ = nullptr;
    double duration_;
    bool stopped_ = false;
};

constexpr double kForever = std::numeric_limits<double>::infinity();

// --- interval actions ---
ActionPtr moveTo(float seconds, Vec2 to);
ActionPtr moveBy(float seconds, Vec2 delta);
ActionPtr scaleTo(float seconds, float s);
ActionPtr scaleTo(float seconds, float sx, float sy);
ActionPtr rotateTo(float seconds, float degrees);
ActionPtr rotateBy(float seconds, float degrees);
ActionPtr jumpTo(float seconds, Vec2 to, float height, int jumps);
ActionPtr jumpBy(float seconds, Vec2 delta, float height, int jumps);
ActionPtr fadeTo(float seconds, int opacity);
ActionPtr delay(float seconds);
// Shows the pictures in turn, `frameDelay` seconds each; keeps the last one. Needs a Sprite.
ActionPtr animate(std::vector<std::string> frames, float frameDelay);

// --- instant actions ---
ActionPtr show();
ActionPtr hide();
ActionPtr removeSelf();
ActionPtr call(std::function<void()> fn);

// --- composition ---
ActionPtr sequence(std::vector<ActionPtr> steps);
ActionPtr spawn(std::vector<ActionPtr> together);
// Unsigned count: repeat(a, -1) runs 4294967295 cycles.
ActionPtr repeat(ActionPtr action, std::uint32_t times);
ActionPtr repeatForever(ActionPtr action);
ActionPtr easeBackOut(ActionPtr action);
ActionPtr easeBackInOut(ActionPtr action);

template <class... A>
ActionPtr sequence(ActionPtr first, A&&... rest) {
    std::vector<ActionPtr> v;
    v.push_back(std::move(first));
    (v.push_back(std::forward<A>(rest)), ...);
    return sequence(std::move(v));
}
template <class... A>
ActionPtr spawn(ActionPtr first, A&&... rest) {
    std::vector<ActionPtr> v;
    v.push_back(std::move(first));
    (v.push_back(std::forward<A>(rest)), ...);
    return spawn(std::move(v));
}

// Every kind of action started and sought once on a node of its own, behind the page's
// loader: the browser compiles the code as it first runs it, which would otherwise land
// in the frame of the first scene with actions (the menu's build). Leaves no trace: no
// scheduler entry, no random draw, no log line, no node in the scene.
void warmUpActions();

// Easing curves on 0..1 (exposed for tests).
float easeBackOutCurve(float t);
float easeBackInOutCurve(float t);

}  // namespace fw
