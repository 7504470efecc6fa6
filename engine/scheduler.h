// Runs actions, one-shot timers and per-frame updates in the order they were
// started, on running nodes only. Entries hold weak references: whatever was
// stopped, removed or destroyed is skipped and dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "action.h"

namespace fw {

class Node;

namespace detail {
struct ActionRun {
    ActionPtr action;
    double elapsed = 0;
    bool started = false;
    bool finished = false;
};
struct TimerRun {
    std::function<void()> fn;
    double delay = 0;
    double elapsed = 0;
    bool finished = false;
};
}  // namespace detail

class Scheduler {
public:
    void addAction(Node* node, const std::shared_ptr<detail::ActionRun>& run);
    void addTimer(Node* node, const std::shared_ptr<detail::TimerRun>& run);
    void addUpdate(Node* node, const std::shared_ptr<int>& token);
    // Advances everything by dt seconds.
    void tick(double dt);
    std::size_t size() const { return entries_.size(); }

    static constexpr double kEpsilon = 1e-6;

private:
    enum class Kind : std::uint8_t { Action, Timer, Update };
    struct Entry {
        Kind kind;
        std::weak_ptr<Node> node;
        std::weak_ptr<void> run;
    };
    bool step(Entry& e, double dt);  // false when the entry is finished for good
    std::vector<Entry> entries_;
};

}  // namespace fw
