// The scheduler: one list of actions, timers and updates in start order.
#include "scheduler.h"

#include <algorithm>

#include "node.h"

namespace fw {

void detail::Run::finish() {
    finished = true;
    if (scheduler) scheduler->entries_[slot].flags |= Scheduler::kEnded;
}

void detail::Run::orphan() {
    node = nullptr;
    if (scheduler) scheduler->entries_[slot].flags |= Scheduler::kEnded;
}

Scheduler::~Scheduler() {
    // Nodes that outlive the scheduler must not reach it.
    for (auto& r : runs_) r->scheduler = nullptr;
}

void Scheduler::add(Kind kind, std::shared_ptr<detail::Run> run, double duration) {
    Node* node = run->node;
    nodeFields_ = static_cast<const char*>(node->hotFields()) - reinterpret_cast<const char*>(node);
    run->scheduler = this;
    run->slot = entries_.size();
    std::uint8_t flags = kind == Kind::Timer ? kTimer : kind == Kind::Update ? kUpdate : 0;
    if (run->finished || !node) flags |= kEnded;
    entries_.push_back({node, nullptr, 0.0, duration, {}, {}, 0, flags});
    runs_.push_back(std::move(run));
}

void Scheduler::Entry::setPath(const ActionPath& p) {
    leaf = p.leaf;
    levels = static_cast<std::uint8_t>(p.levels);
    for (int k = 0; k < p.levels; ++k) {
        end[k] = p.end[k];
        offset[k] = p.offset[k];
    }
}

void Scheduler::seekChain(std::size_t i, double T) {
    Action* a = actionOf(i);
    a->seek(T);  // may move the entry
    ActionPath path;
    const bool on = a->pathDown(path);
    Entry& e = entries_[i];
    e.flags = static_cast<std::uint8_t>(on ? e.flags | kOnPath : e.flags & ~kOnPath);
    if (on) e.setPath(path);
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
    switch (entries_[i].kind()) {
        case Kind::Action: {
            auto& r = static_cast<detail::ActionRun&>(run);
            if (!(entries_[i].flags & kStarted)) {
                r.action->start(node);
                entries_[i].flags |= kStarted;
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

// Seeks the entry's running part when time T keeps inside every level's window.
[[gnu::always_inline]] inline bool Scheduler::within(const Entry& e, double T) {
    double t = T;
    // One level: its window holds, and it hands the time on.
    auto pass = [&t, &e](int k) {
        if (!(t + kEpsilon < e.end[k])) return false;
        t = std::max(0.0, t - e.offset[k]);
        return true;
    };
    // Unrolled, the most common depths first: a loop would cost more than the levels.
    const int levels = e.levels;
    if (levels == 1) {
        if (!pass(0)) return false;
    } else if (levels == 2) {
        if (!pass(0) || !pass(1)) return false;
    } else if (levels == 3) {
        if (!pass(0) || !pass(1) || !pass(2)) return false;
    }
    e.leaf->seek(t);
    return true;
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
            // Timers and updates have no leaf; a gone node has no fields.
            if (next.node) {
                const char* fields = reinterpret_cast<const char*>(next.node) + nodeFields_;
                __builtin_prefetch(fields);
                __builtin_prefetch(fields + 64);
            }
            if (next.leaf) {
                __builtin_prefetch(next.leaf);
                __builtin_prefetch(reinterpret_cast<const char*>(next.leaf) + 64);
            }
        }
        Entry& e = entries_[i];
        // Most frames of most actions: a step inside the action's time, and inside
        // the window of every level on the way down to the part it runs.
        if (e.flags == (kStarted | kOnPath) && e.node->isRunning()) {
            const double T = e.elapsed + dt;
            if (T + kEpsilon < e.duration) {
                e.elapsed = T;
                if (!within(e, T)) seekChain(i, T);
                continue;
            }
        } else if (e.flags & kEnded) {
            dropped = true;
            continue;
        } else if (e.flags == kStarted && e.node->isRunning() && e.elapsed + dt + kEpsilon < e.duration) {
            seekChain(i, e.elapsed += dt);
            continue;
        }
        step(i, *runs_[i], dt);
        dropped = dropped || (entries_[i].flags & kEnded);
    }
    ticking_ = false;
    kept_.clear();  // may free nodes: their runs go at the next tick
    // Runs that end between ticks are dropped when a later tick comes across them.
    if (!dropped) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        detail::Run& run = *runs_[i];
        if (entries_[i].flags & kEnded) {
            run.scheduler = nullptr;  // later ends of the run are nothing to us
            continue;
        }
        run.slot = kept;
        if (kept != i) {
            entries_[kept] = entries_[i];
            runs_[kept] = std::move(runs_[i]);
        }
        ++kept;
    }
    entries_.resize(kept);
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(kept), runs_.end());
}

}  // namespace fw
