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
struct Run {
    Node* node = nullptr;  // null once the node is gone
    bool finished = false;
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
    // What a step reads first is in the entry itself, so that entries further on
    // can be fetched ahead while this one steps.
    struct Entry {
        detail::Run* run;
        Node* node;
        const void* nodeFields;  // the node's per-frame fields (the node may be gone: only fetched)
        Action* action;          // null for timers and updates
        double elapsed;          // an action's time since its start
        double duration;         // the action's
        Kind kind;
        bool started;            // the action's start() was called
        bool onPath;             // `path` holds since the action's last seek
        ActionPath path;
        std::shared_ptr<detail::Run> keep;
    };
    void add(Kind kind, std::shared_ptr<detail::Run> run, Action* action);
    // Steps entries_[i], whose run is `run`; sets run.finished once it is done for good.
    void step(std::size_t i, detail::Run& run, double dt);
    std::vector<Entry> entries_;
    bool ticking_ = false;
    std::vector<std::shared_ptr<Node>> kept_;
};

}  // namespace fw
