// The scheduler: one list of actions, timers and updates in start order. Every
// step seeks an action from the top with its time since the start.
#include "scheduler.h"

#include <algorithm>

#include "node.h"

namespace fw {

void Scheduler::addAction(std::shared_ptr<detail::ActionRun> run) {
    entries_.push_back({Kind::Action, std::move(run)});
}

void Scheduler::addTimer(std::shared_ptr<detail::TimerRun> run) {
    entries_.push_back({Kind::Timer, std::move(run)});
}

void Scheduler::addUpdate(std::shared_ptr<detail::UpdateRun> run) {
    entries_.push_back({Kind::Update, std::move(run)});
}

void Scheduler::keepWhileTicking(std::shared_ptr<Node> node) {
    if (ticking_ && node) kept_.push_back(std::move(node));
}

namespace {

// Takes `run` out of its node's list.
template <class R>
void unlist(std::vector<std::shared_ptr<R>>& list, const R& run) {
    const auto same = [&run](const std::shared_ptr<R>& x) { return x.get() == &run; };
    list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
}

}  // namespace

void Scheduler::step(Kind kind, detail::Run& run, double dt) {
    Node* node = run.node;
    if (!node->isRunning()) return;  // waits until its node is in the running scene
    struct Caller {
        Scheduler& s;
        const Node* was;
        ~Caller() { s.caller_ = was; }
    } caller{*this, actFor(node)};

    switch (kind) {
        case Kind::Action: {
            auto& r = static_cast<detail::ActionRun&>(run);
            if (!r.started) {
                r.action->start(node);
                r.started = true;
            }
            r.elapsed += dt;
            const double d = r.action->duration();
            const bool done = r.elapsed + kEpsilon >= d;
            r.action->seek(done ? d : r.elapsed);
            if (!done || r.finished) return;
            r.finish();
            if (r.node) unlist(node->actions_, r);  // unless the node went during the step
            return;
        }
        case Kind::Timer: {
            auto& t = static_cast<detail::TimerRun&>(run);
            t.elapsed += dt;
            if (t.elapsed + kEpsilon < t.delay) return;
            t.finish();
            unlist(node->timers_, t);
            auto fn = std::move(t.fn);
            if (fn) fn();
            return;
        }
        case Kind::Update:
            node->update(static_cast<float>(dt));
            return;
    }
}

void Scheduler::tick(double dt) {
    // Entries added during this tick wait for the next one. The vector may grow
    // while we step; each run stays where it is, held by its entry.
    ticking_ = true;
    bool dropped = false;  // a run seen finished or without its node
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Kind kind = entries_[i].kind;
        detail::Run& run = *entries_[i].run;
        if (!run.ended()) step(kind, run, dt);
        dropped |= run.ended();
    }
    ticking_ = false;
    kept_.clear();  // may free nodes: their runs go at the next tick
    // Runs that end between ticks are dropped when a later tick comes across them.
    if (!dropped) return;
    const auto ended = [](const Entry& e) { return e.run->ended(); };
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), ended), entries_.end());
}

}  // namespace fw
