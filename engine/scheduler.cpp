// The scheduler: one list of actions, timers and updates in start order.
#include "scheduler.h"

#include <algorithm>

#include "node.h"

namespace fw {

void detail::Run::finish() {
    finished = true;
    if (scheduler) scheduler->entries_[slot].ended = true;
}

void detail::Run::orphan() {
    node = nullptr;
    if (scheduler) scheduler->entries_[slot].ended = true;
}

Scheduler::~Scheduler() {
    // Nodes that outlive the scheduler must not reach it.
    for (Entry& e : entries_) e.run->scheduler = nullptr;
}

void Scheduler::add(Kind kind, std::shared_ptr<detail::Run> run, double duration) {
    Node* node = run->node;
    nodeFields_ = static_cast<const char*>(node->hotFields()) - reinterpret_cast<const char*>(node);
    run->scheduler = this;
    run->slot = entries_.size();
    const bool ended = run->finished || !node;
    entries_.push_back({std::move(run), node, 0.0, duration, kind, ended, false, false, {}});
}

void Scheduler::addAction(const std::shared_ptr<detail::ActionRun>& run) {
    add(Kind::Action, run, run->action->duration());
}

void Scheduler::addTimer(const std::shared_ptr<detail::TimerRun>& run) { add(Kind::Timer, run, 0.0); }

void Scheduler::addUpdate(const std::shared_ptr<detail::UpdateRun>& run) { add(Kind::Update, run, 0.0); }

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
            r.finish();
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
            t.finish();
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
    // node's per-frame fields and the part their action runs.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const Entry& next = entries_[i + kAhead];
            const char* fields = reinterpret_cast<const char*>(next.node) + nodeFields_;
            __builtin_prefetch(fields);
            __builtin_prefetch(fields + 64);
            __builtin_prefetch(next.path.leaf);
            __builtin_prefetch(reinterpret_cast<const char*>(next.path.leaf) + 64);
        }
        Entry& e = entries_[i];
        if (e.ended) {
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
            Action* a = actionOf(e);
            a->seek(T);  // may move e
            Entry& f = entries_[i];
            f.path.levels = 0;
            f.onPath = a->pathDown(f.path);
            continue;
        }
        step(i, *e.run, dt);
        dropped = dropped || entries_[i].ended;
    }
    ticking_ = false;
    kept_.clear();  // may free nodes: their runs go at the next tick
    // Runs that end between ticks are dropped when a later tick comes across them.
    if (!dropped) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        detail::Run& run = *entries_[i].run;
        if (entries_[i].ended) {
            run.scheduler = nullptr;  // later ends of the run are nothing to us
            continue;
        }
        run.slot = kept;
        if (kept != i) entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
}

}  // namespace fw
