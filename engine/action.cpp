// Actions. Each one maps a time T since its start onto its target.
#include "action.h"

#include <algorithm>
#include <cmath>

#include "engine.h"
#include "node.h"
#include "scheduler.h"
#include "texture.h"

namespace fw {

// Implements timed changes to a node and the ways of combining them. The factory functions near
// the end build an action; start then notes the target's present values, and seek is called with
// the time since that start. Leaf actions turn this time into a progress and write a value to the
// target, while groups hand each part a time counted from that part's own start. Start must come
// before seek, and times must not run backwards, because sequences and repeats do not replay what
// they have passed. Groups ask live() after finishing a part, so a stopped action or a target no
// longer running gets nothing further.
bool Action::live() const { return !stopped_ && target_ && target_->isRunning(); }

namespace {

// Slack for comparing times: summed frame steps can land just short of a boundary, and without it
// a step would end one frame late.
constexpr double kEps = Scheduler::kEpsilon;

// An action with a duration that maps T onto a progress p in 0..1.
class Interval : public Action {
public:
    // A negative duration becomes 0, and a duration of 0 counts as complete at the first seek.
    explicit Interval(double d) : Action(std::max(0.0, d)) {}
    void seek(double T) override { progress(static_cast<float>(progressAt(T))); }
    // Takes p unclamped: Ease calls this directly with values below 0 or above 1, so
    // implementations must extrapolate.
    virtual void progress(float p) = 0;

protected:
    // Tests for zero before dividing, so an interval without length gives 1, its end value,
    // instead of a NaN.
    double progressAt(double T) const { return duration_ > 0 ? std::clamp(T / duration_, 0.0, 1.0) : 1.0; }
};

// A leaf interval: seek applies the value itself, without a second virtual call.
template <class D>
class Tween : public Interval {
public:
    using Interval::Interval;
    void seek(double T) final { static_cast<D*>(this)->apply(static_cast<float>(progressAt(T))); }
    void progress(float p) final { static_cast<D*>(this)->apply(p); }
};

Vec2 lerp(Vec2 a, Vec2 b, float p) { return a + (b - a) * p; }
float lerp(float a, float b, float p) { return a + (b - a) * p; }

class MoveTo final : public Tween<MoveTo> {
public:
    MoveTo(double d, Vec2 to, bool relative) : Tween(d), to_(to), relative_(relative) {}
    // The starting point is read here and not when the action is built, so a relative move inside
    // a repeat goes on from where the last cycle left the node.
    void start(Node* t) override {
        Action::start(t);
        from_ = t->getPosition();
        end_ = relative_ ? from_ + to_ : to_;
    }
    // At p == 1 the stored end is written as it is, since from + (to - from) can miss it by a
    // rounding error and repeats would add such errors up.
    void apply(float p) { target_->setPosition(p == 1.0f ? end_ : lerp(from_, end_, p)); }

private:
    Vec2 to_, from_, end_;
    bool relative_;
};

class ScaleTo final : public Tween<ScaleTo> {
public:
    ScaleTo(double d, float sx, float sy) : Tween(d), sx_(sx), sy_(sy) {}
    void start(Node* t) override {
        Action::start(t);
        fx_ = t->getScaleX();
        fy_ = t->getScaleY();
    }
    void apply(float p) {
        if (p == 1.0f) target_->setScale(sx_, sy_);
        else target_->setScale(lerp(fx_, sx_, p), lerp(fy_, sy_, p));
    }

private:
    float sx_, sy_, fx_ = 1, fy_ = 1;
};

class RotateTo final : public Tween<RotateTo> {
public:
    RotateTo(double d, float deg, bool relative) : Tween(d), deg_(deg), relative_(relative) {}
    // Works out the turn once, from the rotation at this moment. A relative turn keeps its full
    // angle, so 360 is a whole spin; an absolute one is cut to at most half a turn.
    void start(Node* t) override {
        Action::start(t);
        from_ = t->getRotation();
        if (relative_) {
            delta_ = deg_;
        } else {
            // Shortest way round, as a person turning a dial would.
            float diff = std::fmod(deg_ - from_, 360.0f);
            // From 350 to 10 degrees: fmod gives -340, which becomes +20, so the node passes
            // through 360 at half time instead of turning back 340 degrees.
            if (diff > 180) diff -= 360;
            if (diff < -180) diff += 360;
            delta_ = diff;
        }
    }
    void apply(float p) {
        // The way round may end at an equal angle with another number, such as 370 for 10; the
        // last step writes the angle asked for.
        if (p == 1.0f && !relative_) target_->setRotation(deg_);
        else target_->setRotation(from_ + delta_ * p);
    }

private:
    float deg_, from_ = 0, delta_ = 0;
    bool relative_;
};

class JumpBy final : public Tween<JumpBy> {
public:
    // With absolute set, v is the landing point, otherwise the offset to it. A negative jump count
    // becomes 0, which leaves a straight move.
    JumpBy(double d, Vec2 v, float height, int jumps, bool absolute)
        : Tween(d), v_(v), height_(height), jumps_(std::max(0, jumps)), absolute_(absolute) {}
    void start(Node* t) override {
        Action::start(t);
        from_ = t->getPosition();
        delta_ = absolute_ ? v_ - from_ : v_;
    }
    void apply(float p) {
        if (p == 1.0f) {
            target_->setPosition(from_ + delta_);
            return;
        }
        // f is the progress within the current jump. 4 * f * (1 - f) is 0 at both ends and 1 in
        // the middle: with two jumps of height 20, p = 0.25 gives f = 0.5 and a lift of 20, on top
        // of the straight path to the end.
        float f = std::fmod(p * jumps_, 1.0f);
        float y = height_ * 4 * f * (1 - f) + delta_.y * p;
        target_->setPosition(from_ + Vec2(delta_.x * p, y));
    }

private:
    Vec2 v_, from_, delta_;
    float height_;
    int jumps_;
    bool absolute_;
};

class FadeTo final : public Tween<FadeTo> {
public:
    FadeTo(double d, int to) : Tween(d), to_(std::clamp(to, 0, 255)) {}
    void start(Node* t) override {
        Action::start(t);
        from_ = t->getOpacity();
    }
    void apply(float p) {
        // Rounds to the nearest whole opacity instead of cutting off: from 255 to 0, half way
        // gives 127.5 and so 128.
        target_->setOpacity(p == 1.0f ? to_ : static_cast<int>(std::lround(lerp(float(from_), float(to_), p))));
    }

private:
    int to_, from_ = 255;
};

// Changes nothing on the target; its duration alone holds back the later steps of a sequence.
class Delay final : public Tween<Delay> {
public:
    explicit Delay(double d) : Tween(d) {}
    void apply(float) {}
};

class Animate : public Interval {
public:
    // The base is initialised before the members, so frames.size() is still read from the full
    // list before it is moved into frames_.
    Animate(std::vector<std::string> frames, float frameDelay)
        : Interval(frameDelay * frames.size()), frames_(std::move(frames)), delay_(frameDelay) {
        // Every frame is asked for now, so that all of them are decoded before they show.
        if (Engine::exists())
            for (const std::string& f : frames_) pictures_.push_back(Engine::get().textures().get(f));
    }
    void start(Node* t) override {
        Action::start(t);
        // Forgets the last picture shown, so that a restart sets the texture again even if its
        // first frame has the same index.
        shown_ = -1;
    }
    void seek(double T) override {
        if (frames_.empty()) return;
        // Three frames of 0.1 s: T = 0.25 gives index 2, and T = 0.3 gives 3, which the clamp
        // below brings back to 2. The slack here is a fraction of a frame, not seconds. Without a
        // positive delay the last frame shows at once.
        int i = delay_ > 0 ? static_cast<int>(std::floor(T / delay_ + kEps)) : int(frames_.size()) - 1;
        i = std::clamp(i, 0, int(frames_.size()) - 1);
        // The texture is set only when the index changes, not on each seek within one frame's
        // time.
        if (i == shown_) return;
        shown_ = i;
        if (auto* s = dynamic_cast<Sprite*>(target_)) s->setTexture(frames_[size_t(i)]);
    }
    void progress(float) override {}

private:
    std::vector<std::string> frames_;
    std::vector<std::shared_ptr<Texture>> pictures_;  // held while the action lives
    float delay_;
    int shown_ = -1;
};

// Runs once when time reaches 0.
class Instant : public Action {
public:
    Instant() : Action(0) {}
    // Clears the flag so that an instant inside a repeat fires again in each cycle.
    void start(Node* t) override {
        Action::start(t);
        done_ = false;
    }
    void seek(double) override {
        if (done_ || stopped_) return;
        // Set before firing, so a seek that comes back in from the callback cannot fire it twice.
        done_ = true;
        fire();
    }
    virtual void fire() = 0;

private:
    bool done_ = false;
};

class Show : public Instant {
    void fire() override { target_->setVisible(true); }
};
class Hide : public Instant {
    void fire() override { target_->setVisible(false); }
};
class RemoveSelf : public Instant {
    void fire() override { target_->removeFromParent(); }
};
class Call : public Instant {
public:
    explicit Call(std::function<void()> fn) : fn_(std::move(fn)) {}
    void fire() override {
        if (fn_) fn_();
    }

private:
    std::function<void()> fn_;
};

// An action made of others; stopping it stops them all.
class Group : public Action {
public:
    // Subclasses set duration_ from parts_ once they are in place.
    explicit Group(std::vector<ActionPtr> parts) : Action(0), parts_(std::move(parts)) {}
    // Marks the group itself first, then the parts. A callback that stops its own group thus makes
    // live() false, and the loop that ran it ends.
    void stop() override {
        Action::stop();
        for (auto& a : parts_)
            if (a) a->stop();
    }

protected:
    Action* inner() const { return parts_.empty() ? nullptr : parts_[0].get(); }
    std::vector<ActionPtr> parts_;
};

// Builds the list by moving, as a braced list would copy its elements. A null action still gives
// one entry, so Repeat and Ease can read parts_[0] without checking the size.
std::vector<ActionPtr> one(ActionPtr a) {
    std::vector<ActionPtr> v;
    v.push_back(std::move(a));
    return v;
}

class Sequence : public Group {
public:
    // The total is taken from parts_, because steps has been moved from by then.
    explicit Sequence(std::vector<ActionPtr> steps) : Group(std::move(steps)) { duration_ = total(parts_); }
    static double total(const std::vector<ActionPtr>& s) {
        double t = 0;
        for (auto& a : s) t += a ? a->duration() : 0;
        return t;
    }
    void start(Node* t) override {
        Action::start(t);
        current_ = 0;
        begin_ = 0;
        started_ = false;
        running_ = nullptr;
        // With no end in the future, the quick test in seek fails and the first seek goes to walk,
        // which starts the first step.
        end_ = -kForever;
    }
    void seek(double T) override {
        // Most frames fall inside the step that is running.
        if (T + kEps < end_) running_->seek(std::max(0.0, T - begin_));
        else walk(T);
    }

private:
    // Finishes the steps T has passed and starts the one it falls in.
    [[gnu::noinline]] void walk(double T) {
        // Cleared before any step runs, so an early return or the end of the list leaves no
        // finished step behind for the quick path.
        running_ = nullptr;
        end_ = -kForever;
        while (current_ < parts_.size()) {
            Action* a = parts_[current_].get();
            if (!a) {
                ++current_;
                continue;
            }
            if (!started_) {
                a->start(target_);
                started_ = true;
            }
            double end = begin_ + a->duration();
            // An instant has its end at its own start, so it is always finished here and never
            // becomes running_.
            if (T + kEps >= end) {
                // Seeks to the exact duration and not to T, so the step lands on its end value
                // however late the frame is.
                a->seek(a->duration());
                begin_ = end;
                ++current_;
                started_ = false;
                // A step may have removed the target or replaced its scene: nothing
                // more runs for it then.
                if (!live()) return;
                continue;
            }
            // The slack can end a step slightly before its time, which would make this difference
            // negative for the next one.
            a->seek(std::max(0.0, T - begin_));
            running_ = a;
            end_ = end;
            break;
        }
    }

    size_t current_ = 0;
    double begin_ = 0;
    bool started_ = false;
    Action* running_ = nullptr;  // the step started and not over yet
    double end_ = -kForever;     // of running_; -inf without one
};

// All parts start together and see the same target state; the longest one sets the duration.
class Spawn : public Group {
public:
    explicit Spawn(std::vector<ActionPtr> all) : Group(std::move(all)) { duration_ = longest(parts_); }
    static double longest(const std::vector<ActionPtr>& s) {
        double t = 0;
        for (auto& a : s) t = std::max(t, a ? a->duration() : 0.0);
        return t;
    }
    void start(Node* t) override {
        Action::start(t);
        for (auto& a : parts_)
            if (a) a->start(t);
        done_.assign(parts_.size(), false);
    }
    void seek(double T) override {
        for (size_t i = 0; i < parts_.size(); ++i) {
            // A finished part has had its last seek and must not write its end value again over
            // later changes.
            if (!parts_[i] || done_[i]) continue;
            double d = parts_[i]->duration();
            if (T + kEps >= d) {
                parts_[i]->seek(d);
                done_[i] = true;
            } else {
                parts_[i]->seek(T);
            }
            if (!live()) return;
        }
    }

private:
    std::vector<bool> done_;
};

class Repeat : public Group {
public:
    // times is a double so that it can be infinite. The members are initialised in their declared
    // order, which lets cycleLength_ use inner_.
    Repeat(ActionPtr inner, double times)
        : Group(one(std::move(inner))), inner_(parts_[0].get()), times_(times), cycleLength_(inner_ ? inner_->duration() : 0) {
        duration_ = inner_ ? cycleLength_ * times : 0;
    }
    void start(Node* t) override {
        Action::start(t);
        cycle_ = 0;
        cycleStart_ = 0;
        // The first cycle is started below, so the quick path can serve it from the first seek.
        // Without an inner action, a length or a count, each seek goes to nextCycles instead.
        cycleEnd_ = inner_ && cycleLength_ > 0 && times_ > 0 ? cycleLength_ : -kForever;
        if (inner_) inner_->start(t);
    }
    void seek(double T) override {
        // Most frames fall inside the cycle that is running.
        if (T + kEps < cycleEnd_) inner_->seek(std::max(0.0, T - cycleStart_));
        else nextCycles(T);
    }

private:
    // Finishes the cycles T has passed and seeks into the one it falls in.
    [[gnu::noinline]] void nextCycles(double T) {
        if (!inner_) return;
        cycleEnd_ = -kForever;
        const double d = cycleLength_;
        if (d <= 0) {
            // Nothing to wait for: one cycle per frame keeps a zero-length loop from hanging.
            if (cycle_ < times_) {
                inner_->seek(0);
                ++cycle_;
                if (cycle_ < times_) inner_->start(target_);
            }
            return;
        }
        while (cycle_ < times_) {
            // Multiplied from the cycle count rather than summed, so rounding errors do not pile
            // up over a long loop.
            double cycleEnd = (cycle_ + 1) * d;
            if (T + kEps >= cycleEnd) {
                inner_->seek(d);
                cycle_ += 1;
                if (!live()) return;
                // Not restarted after the last cycle, so the target keeps its final state.
                if (cycle_ < times_) inner_->start(target_);
                continue;
            }
            cycleStart_ = cycle_ * d;
            cycleEnd_ = cycleEnd;
            inner_->seek(std::max(0.0, T - cycleStart_));
            break;
        }
    }

    Action* inner_;
    double times_;
    double cycleLength_;
    double cycle_ = 0;
    double cycleStart_ = 0;
    double cycleEnd_ = -kForever;  // of the cycle running, in T; -inf when none is
};

class Ease : public Group {
public:
    Ease(ActionPtr inner, float (*curve)(float)) : Group(one(std::move(inner))), curve_(curve) {
        duration_ = parts_[0] ? parts_[0]->duration() : 0;
    }
    void start(Node* t) override {
        Action::start(t);
        if (inner()) inner()->start(t);
    }
    void seek(double T) override {
        if (!inner()) return;
        double d = duration_;
        if (d <= 0) {
            inner()->seek(0);
            return;
        }
        // The curve works on the share of time gone by; the total duration stays that of the inner
        // action.
        float p = static_cast<float>(std::clamp(T / d, 0.0, 1.0));
        // Inner actions interpolate beyond their end points for overshooting curves.
        float e = p >= 1 ? 1.0f : curve_(p);
        // An interval takes the eased progress as it is, overshoot included. Other actions count
        // in time, so for them it is clamped and turned back into seconds.
        if (auto* iv = dynamic_cast<Interval*>(inner())) iv->progress(e);
        else inner()->seek(std::clamp(double(e), 0.0, 1.0) * d);
    }

private:
    float (*curve_)(float);
};

}  // namespace

// Runs past the end and settles back: t = 0.5 gives about 1.088, so a move of 100 stands near
// 108.8 at half time.
float easeBackOutCurve(float t) {
    const float s = 1.70158f;
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}

// Each half has its own curve: t = 0.25 gives about -0.1, a pull backwards, and t = 0.75 about
// 1.1, an overshoot.
float easeBackInOutCurve(float t) {
    const float s = 1.70158f * 1.525f;
    t *= 2;
    if (t < 1) return (t * t * ((s + 1) * t - s)) / 2;
    t -= 2;
    return (t * t * ((s + 1) * t + s)) / 2 + 1;
}

ActionPtr moveTo(float s, Vec2 to) { return std::make_unique<MoveTo>(s, to, false); }
ActionPtr moveBy(float s, Vec2 d) { return std::make_unique<MoveTo>(s, d, true); }
ActionPtr scaleTo(float s, float k) { return std::make_unique<ScaleTo>(s, k, k); }
ActionPtr scaleTo(float s, float sx, float sy) { return std::make_unique<ScaleTo>(s, sx, sy); }
ActionPtr rotateTo(float s, float deg) { return std::make_unique<RotateTo>(s, deg, false); }
ActionPtr rotateBy(float s, float deg) { return std::make_unique<RotateTo>(s, deg, true); }
ActionPtr jumpTo(float s, Vec2 to, float h, int n) { return std::make_unique<JumpBy>(s, to, h, n, true); }
ActionPtr jumpBy(float s, Vec2 d, float h, int n) { return std::make_unique<JumpBy>(s, d, h, n, false); }
ActionPtr fadeTo(float s, int o) { return std::make_unique<FadeTo>(s, o); }
ActionPtr delay(float s) { return std::make_unique<Delay>(s); }
ActionPtr animate(std::vector<std::string> frames, float d) {
    return std::make_unique<Animate>(std::move(frames), d);
}
ActionPtr show() { return std::make_unique<Show>(); }
ActionPtr hide() { return std::make_unique<Hide>(); }
ActionPtr removeSelf() { return std::make_unique<RemoveSelf>(); }
ActionPtr call(std::function<void()> fn) { return std::make_unique<Call>(std::move(fn)); }
ActionPtr sequence(std::vector<ActionPtr> steps) { return std::make_unique<Sequence>(std::move(steps)); }
ActionPtr spawn(std::vector<ActionPtr> all) { return std::make_unique<Spawn>(std::move(all)); }
ActionPtr repeat(ActionPtr a, std::uint32_t times) { return std::make_unique<Repeat>(std::move(a), double(times)); }
// With an inner action that takes time, the duration is infinite, so a sequence never reaches a
// step placed after it.
ActionPtr repeatForever(ActionPtr a) { return std::make_unique<Repeat>(std::move(a), kForever); }
ActionPtr easeBackOut(ActionPtr a) { return std::make_unique<Ease>(std::move(a), easeBackOutCurve); }
ActionPtr easeBackInOut(ActionPtr a) { return std::make_unique<Ease>(std::move(a), easeBackInOutCurve); }

// Runs a sample of actions, nested as groups, on a node of its own that is not added to a scene
// here. Without a node it does nothing.
void warmUpActions() {
    auto node = makeNode<Node>();
    if (!node) return;
    node->onEnter();  // running, as actions' targets are: each step runs its whole path
    // Declared after node, so the actions are destroyed before the target they point to.
    std::vector<ActionPtr> all;
    all.push_back(spawn(easeBackInOut(moveTo(1, {1, 1})), call([] {})));
    all.push_back(repeatForever(sequence(delay(1), jumpBy(1, {0, 0}, 20, 2), delay(1))));
    all.push_back(sequence(scaleTo(0.2f, 0.9f, 1.1f), scaleTo(0.2f, 1), fadeTo(0, 255)));
    all.push_back(repeat(sequence(easeBackOut(rotateTo(1, 5)), rotateBy(1, -5)), 2));
    all.push_back(sequence(show(), hide(), moveBy(1, {1, 1}), jumpTo(1, {0, 0}, 1, 1)));
    for (ActionPtr& a : all) {
        a->start(node.get());
        // Times rise, as groups need, and those past the end are left out: the 0.4 s sequence gets
        // 0 and 0.1 only, the endless one all five.
        for (double t : {0.0, 0.1, 0.5, 1.0, 2.5})
            if (t <= a->duration()) a->seek(t);
        a->stop();
    }
    node->onExit();
}

}  // namespace fw
