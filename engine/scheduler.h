// Runs actions, one-shot timers and per-frame updates in the order they were
// started, on running nodes only. Each entry shares its run with the node; a
// node that goes marks its runs, so whatever was stopped, removed or destroyed
// is skipped and dropped. Nodes taken out of the tree while the scheduler steps
// are kept alive until the step is over, so no action outlives its node mid-call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "action.h"

namespace fw {

class Node;

class Scheduler;

namespace detail {
// Read freely; changed only through finish() and orphan(), which also tell the
// scheduler, so that its step sees an end without reading the run.
struct Run {
    Node* node = nullptr;  // null once the node is gone
    bool finished = false;
    // Done for good (stopped, unscheduled, or over).
    void finish();
    // The node is gone.
    void orphan();

private:
    friend class fw::Scheduler;
    Scheduler* scheduler = nullptr;  // holding this run's entry, at entries_[slot]
    std::size_t slot = 0;
};
struct ActionRun : Run {
    ActionPtr action;
};
struct TimerRun : Run {
    std::function<void()> fn;
    double delay = 0;
    double elapsed = 0;
};
struct UpdateRun : Run {};
}  // namespace detail

class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    void addAction(const std::shared_ptr<detail::ActionRun>& run);
    void addTimer(const std::shared_ptr<detail::TimerRun>& run);
    void addUpdate(const std::shared_ptr<detail::UpdateRun>& run);
    // Advances everything by dt seconds.
    void tick(double dt);
    std::size_t size() const { return entries_.size(); }
    // While a tick runs, keeps a node taken out of the tree alive until it ends.
    void keepWhileTicking(std::shared_ptr<Node> node);

    static constexpr double kEpsilon = 1e-6;

private:
    enum class Kind : std::uint8_t { Action, Timer, Update };
    // An entry's state in one byte, so that the common step tests it once.
    enum Flag : std::uint8_t {
        kEnded = 1,    // the run finished or its node went: dropped at the end of a tick
        kStarted = 2,  // the action's start() was called
        kOnPath = 4,   // the way down holds since the action's last seek
        kTimer = 8,
        kUpdate = 16,
    };
    // What a step reads, and nothing else (64 bytes with 64-bit pointers). The runs
    // sit apart in runs_; a step off the way down reads the action's duration there.
    struct Entry {
        Node* node;
        Action* leaf;     // of the way down, while kOnPath
        double elapsed;  // an action's time since its start
        // While kOnPath: the way down holds for every time below `until` (inside
        // the action's time and every level's window, one bound for them all).
        double until;
        double offset[ActionPath::kLevels];
        std::uint8_t levels;
        std::uint8_t flags;
        Kind kind() const { return flags & kTimer ? Kind::Timer : flags & kUpdate ? Kind::Update : Kind::Action; }
        // Takes the way down found at time `from` in an action of that duration.
        void setPath(const ActionPath& p, double duration, double from);
        // The time each level would hand down from T, to the leaf.
        double leafTime(double T) const;
    };
    void add(Kind kind, std::shared_ptr<detail::Run> run);
    Action* actionOf(std::size_t i) const { return static_cast<detail::ActionRun&>(*runs_[i]).action.get(); }
    friend struct detail::Run;
    // Steps entries_[i], whose run is `run`; finishes the run once it is done for good.
    void step(std::size_t i, detail::Run& run, double dt);
    bool stepEntry(std::size_t i, double dt);
    // Seeks entries_[i]'s action from the top and takes its new way down.
    void seekChain(std::size_t i, double T);
    std::vector<Entry> entries_;
    std::vector<std::shared_ptr<detail::Run>> runs_;  // entries_[i]'s at runs_[i]
    bool ticking_ = false;
    std::vector<std::shared_ptr<Node>> kept_;
};

}  // namespace fw
