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

namespace detail {
// An action, timer or update of a node's, held by the node and the scheduler.
struct Run {
    Node* node = nullptr;  // null once the node is gone
    bool finished = false;
    // Done for good (stopped, unscheduled, or over).
    void finish() { finished = true; }
    // The node is gone.
    void orphan() { node = nullptr; }
    bool ended() const { return finished || !node; }
};
struct ActionRun : Run {
    ActionPtr action;
    double elapsed = 0;  // since the action's start
    bool started = false;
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
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    void addAction(std::shared_ptr<detail::ActionRun> run);
    void addTimer(std::shared_ptr<detail::TimerRun> run);
    void addUpdate(std::shared_ptr<detail::UpdateRun> run);
    // Advances everything by dt seconds.
    void tick(double dt);
    std::size_t size() const { return entries_.size(); }
    // While a tick runs, keeps a node taken out of the tree alive until it ends.
    void keepWhileTicking(std::shared_ptr<Node> node);
    // The node whose action, timer or update runs now (null outside them).
    const Node* caller() const { return caller_; }
    // Sets it (a node's build acts for none), returning the one before.
    const Node* actFor(const Node* node) {
        const Node* was = caller_;
        caller_ = node;
        return was;
    }

    static constexpr double kEpsilon = 1e-6;

private:
    enum class Kind : std::uint8_t { Action, Timer, Update };
    // A run, and what kind it is.
    struct Entry {
        Kind kind;
        std::shared_ptr<detail::Run> run;
    };
    // Steps one run; finishes it once it is done for good.
    void step(Kind kind, detail::Run& run, double dt);
    std::vector<Entry> entries_;
    bool ticking_ = false;
    const Node* caller_ = nullptr;
    std::vector<std::shared_ptr<Node>> kept_;
};

}  // namespace fw
