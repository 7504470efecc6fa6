// The scheduler: one list of actions, timers and updates in start order.
#include "scheduler.h"

#include <algorithm>
#include <cstring>
#include <limits>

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

void Scheduler::add(Kind kind, std::shared_ptr<detail::Run> run) {
    Node* node = run->node;
    run->scheduler = this;
    run->slot = entries_.size();
    std::uint8_t flags = kind == Kind::Timer ? kTimer : kind == Kind::Update ? kUpdate : 0;
    if (run->finished || !node) flags |= kEnded;
    entries_.push_back({node, nullptr, 0.0, 0.0, {}, 0, flags});
    runs_.push_back(std::move(run));
}

namespace {

// A step's checks on the way down at time T: the action's own time goes on, and
// every level's window holds for the time handed down to it.
bool holds(const ActionPath& p, double duration, double T) {
    if (!(T + Scheduler::kEpsilon < duration)) return false;
    double t = T;
    for (int k = 0; k < p.levels; ++k) {
        if (!(t + Scheduler::kEpsilon < p.end[k])) return false;
        t = std::max(0.0, t - p.offset[k]);
    }
    return true;
}

std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double fromBits(std::uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The least time from `from` on at which holds() fails. Every part of the checks
// grows with T, so they hold below it and fail from it on; it is found exactly,
// over the doubles in order (those from +0 up sort as their bits do).
double firstFailure(const ActionPath& p, double duration, double from) {
    if (!(from >= 0) || !holds(p, duration, from)) return from;
    from += 0.0;  // -0 is +0 here
    // Near where the windows end: each level's end less the epsilon, as a time of the action.
    double guess = duration - Scheduler::kEpsilon, shift = 0;
    for (int k = 0; k < p.levels; ++k) {
        guess = std::min(guess, p.end[k] - Scheduler::kEpsilon + shift);
        shift += p.offset[k];
    }
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const std::uint64_t top = bitsOf(kInf);  // fails: nothing is below infinity
    std::uint64_t lo = bitsOf(from), hi = top;
    if (guess > from && guess < kInf) {
        // Steps growing from the guess until one side of the bound is found.
        const std::uint64_t g = bitsOf(guess);
        if (holds(p, duration, guess)) {
            lo = g;
            for (std::uint64_t step = 1; lo < top; step *= 2) {
                const std::uint64_t up = top - lo > step ? lo + step : top;
                if (!holds(p, duration, fromBits(up))) {
                    hi = up;
                    break;
                }
                lo = up;
            }
        } else {
            hi = g;
            for (std::uint64_t step = 1; hi - lo > 1; step *= 2) {
                const std::uint64_t down = hi - lo > step ? hi - step : lo;
                if (down == lo || holds(p, duration, fromBits(down))) {
                    lo = down;
                    break;
                }
                hi = down;
            }
        }
    }
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (holds(p, duration, fromBits(mid))) lo = mid;
        else hi = mid;
    }
    return fromBits(hi);
}

}  // namespace

void Scheduler::Entry::setPath(const ActionPath& p, double duration, double from) {
    leaf = p.leaf;
    levels = static_cast<std::uint8_t>(p.levels);
    for (int k = 0; k < p.levels; ++k) offset[k] = p.offset[k];
    until = firstFailure(p, duration, from);
}

void Scheduler::seekChain(std::size_t i, double T) {
    Action* a = actionOf(i);
    a->seek(T);  // may move the entry
    ActionPath path;
    const bool on = a->pathDown(path);
    Entry& e = entries_[i];
    e.flags = static_cast<std::uint8_t>(on ? e.flags | kOnPath : e.flags & ~kOnPath);
    if (on) e.setPath(path, a->duration(), T);
}

void Scheduler::addAction(const std::shared_ptr<detail::ActionRun>& run) {
    add(Kind::Action, run);
}

void Scheduler::addTimer(const std::shared_ptr<detail::TimerRun>& run) { add(Kind::Timer, run); }

void Scheduler::addUpdate(const std::shared_ptr<detail::UpdateRun>& run) { add(Kind::Update, run); }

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

[[gnu::always_inline]] inline double Scheduler::Entry::leafTime(double T) const {
    // Unrolled, the most common depths first: a loop would cost more than the levels.
    double t = T;
    if (levels == 1) {
        t = std::max(0.0, t - offset[0]);
    } else if (levels == 2) {
        t = std::max(0.0, t - offset[0]);
        t = std::max(0.0, t - offset[1]);
    } else if (levels == 3) {
        t = std::max(0.0, t - offset[0]);
        t = std::max(0.0, t - offset[1]);
        t = std::max(0.0, t - offset[2]);
    }
    return t;
}

// One entry's step in a tick; true when it is finished or its node gone.
[[gnu::always_inline]] inline bool Scheduler::stepEntry(std::size_t i, double dt) {
    Entry& e = entries_[i];
    // Most frames of most actions: a step inside the action's time, and inside
    // the window of every level on the way down to the part it runs.
    if (e.flags == (kStarted | kOnPath) && e.node->isRunning()) {
        const double T = e.elapsed + dt;
        if (T < e.until) {
            e.elapsed = T;
            e.leaf->seek(e.leafTime(T));
            return false;
        }
        if (T + kEpsilon < actionOf(i)->duration()) {
            e.elapsed = T;
            seekChain(i, T);
            return false;
        }
    } else if (e.flags & kEnded) {
        return true;
    } else if (e.flags == kStarted && e.node->isRunning() && e.elapsed + dt + kEpsilon < actionOf(i)->duration()) {
        seekChain(i, e.elapsed += dt);
        return false;
    }
    step(i, *runs_[i], dt);
    return entries_[i].flags & kEnded;
}

void Scheduler::tick(double dt) {
    // Entries added during this tick wait for the next one. The vector may grow
    // while we step; each run stays where its entry keeps it.
    ticking_ = true;
    bool dropped = false;  // an entry seen finished or without its node
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) dropped |= stepEntry(i, dt);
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
