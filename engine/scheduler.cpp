// The scheduler: one list of actions, timers and updates in start order.
#include "scheduler.h"

#include <algorithm>

#include "node.h"

namespace fw {

void Scheduler::add(Kind kind, std::shared_ptr<detail::Run> run, Action* action) {
    detail::Run* raw = run.get();
    entries_.push_back(
        {raw, raw->node, raw->node->hotFields(), action, 0.0, action ? action->duration() : 0.0, kind, false, false, {}, std::move(run)});
}

void Scheduler::addAction(const std::shared_ptr<detail::ActionRun>& run) { add(Kind::Action, run, run->action.get()); }

void Scheduler::addTimer(const std::shared_ptr<detail::TimerRun>& run) { add(Kind::Timer, run, nullptr); }

void Scheduler::addUpdate(const std::shared_ptr<detail::UpdateRun>& run) { add(Kind::Update, run, nullptr); }

void Scheduler::keepWhileTicking(std::shared_ptr<Node> node) {
    if (ticking_ && node) kept_.push_back(std::move(node));
}

void Scheduler::step(std::size_t i, detail::Run& run, double dt) {
    Node* node = run.node;
    if (!node->isRunning()) return;  // waits until its node is in the running scene

    // A call out may add entries and move this one: it is looked up again after each.
    switch (entries_[i].kind) {
        case Kind::Action: {
            auto& r = static_cast<detail::ActionRun&>(run);
            if (!entries_[i].started) {
                r.action->start(node);
                entries_[i].started = true;
            }
            const double elapsed = entries_[i].elapsed += dt;
            const double d = r.action->duration();
            const bool done = elapsed + kEpsilon >= d;
            r.action->seek(done ? d : elapsed);
            if (!done || r.finished) return;
            r.finished = true;
            if (!r.node) return;  // the node went during the step
            auto& list = node->actions_;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&r](const std::shared_ptr<detail::ActionRun>& x) { return x.get() == &r; }),
                       list.end());
            return;
        }
        case Kind::Timer: {
            auto& t = static_cast<detail::TimerRun&>(run);
            t.elapsed += dt;
            if (t.elapsed + kEpsilon < t.delay) return;
            t.finished = true;
            auto& list = node->timers_;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&t](const std::shared_ptr<detail::TimerRun>& x) { return x.get() == &t; }),
                       list.end());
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
    // while we step; each run stays where its entry keeps it.
    ticking_ = true;
    bool dropped = false;  // an entry seen finished or without its node
    const std::size_t n = entries_.size();
    // What the entries further on will read is fetched while this one steps: their
    // run, their node's per-frame fields and the part their action runs.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const Entry& next = entries_[i + kAhead];
            __builtin_prefetch(next.run);
            __builtin_prefetch(next.nodeFields);
            __builtin_prefetch(static_cast<const char*>(next.nodeFields) + 64);
            __builtin_prefetch(next.path.leaf);
            __builtin_prefetch(reinterpret_cast<const char*>(next.path.leaf) + 64);
        }
        Entry& e = entries_[i];
        detail::Run& run = *e.run;
        if (run.finished || !run.node) {
            dropped = true;
            continue;
        }
        // Most frames of most actions: a step inside the action's time, and inside
        // the window of the part it runs.
        if (e.kind == Kind::Action && e.started && e.node->isRunning() && e.elapsed + dt + kEpsilon < e.duration) {
            const double T = e.elapsed += dt;
            if (e.onPath) {
                double t = T;
                int k = 0;
                for (; k < e.path.levels && t + kEpsilon < e.path.end[k]; ++k) t = std::max(0.0, t - e.path.offset[k]);
                if (k == e.path.levels) {
                    e.path.leaf->seek(t);
                    continue;
                }
            }
            e.action->seek(T);  // may move e
            Entry& f = entries_[i];
            f.path.levels = 0;
            f.onPath = f.action->pathDown(f.path);
            continue;
        }
        step(i, run, dt);
        dropped = dropped || run.finished || !run.node;
    }
    ticking_ = false;
    kept_.clear();  // may free nodes: their runs go at the next tick
    // Runs that end between ticks are dropped when a later tick comes across them.
    if (!dropped) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& x) { return x.run->finished || !x.run->node; }),
                   entries_.end());
}

}  // namespace fw
