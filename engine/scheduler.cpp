// The scheduler: one list of actions, timers and updates in start order.
#include "scheduler.h"

#include <algorithm>

#include "node.h"

namespace fw {

void Scheduler::addAction(Node* node, const std::shared_ptr<detail::ActionRun>& run) {
    entries_.push_back({Kind::Action, node->weak_from_this(), run});
}

void Scheduler::addTimer(Node* node, const std::shared_ptr<detail::TimerRun>& run) {
    entries_.push_back({Kind::Timer, node->weak_from_this(), run});
}

void Scheduler::addUpdate(Node* node, const std::shared_ptr<int>& token) {
    entries_.push_back({Kind::Update, node->weak_from_this(), token});
}

bool Scheduler::step(Entry& e, double dt) {
    std::shared_ptr<void> run = e.run.lock();
    if (!run) return false;
    std::shared_ptr<Node> node = e.node.lock();
    if (!node) return false;
    if (!node->isRunning()) return true;  // waits until its node is in the running scene

    switch (e.kind) {
        case Kind::Action: {
            auto* r = static_cast<detail::ActionRun*>(run.get());
            if (r->finished) return false;
            if (!r->started) {
                r->action->start(node.get());
                r->started = true;
            }
            r->elapsed += dt;
            double d = r->action->duration();
            bool done = r->elapsed + kEpsilon >= d;
            r->action->seek(done ? d : r->elapsed);
            if (!done) return !r->finished;
            r->finished = true;
            auto& list = node->actions_;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [r](const std::shared_ptr<detail::ActionRun>& x) { return x.get() == r; }),
                       list.end());
            return false;
        }
        case Kind::Timer: {
            auto* t = static_cast<detail::TimerRun*>(run.get());
            if (t->finished) return false;
            t->elapsed += dt;
            if (t->elapsed + kEpsilon < t->delay) return true;
            t->finished = true;
            auto& list = node->timers_;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [t](const std::shared_ptr<detail::TimerRun>& x) { return x.get() == t; }),
                       list.end());
            auto fn = std::move(t->fn);
            if (fn) fn();
            return false;
        }
        case Kind::Update:
            node->update(static_cast<float>(dt));
            return true;
    }
    return false;
}

void Scheduler::tick(double dt) {
    // Entries added during this tick wait for the next one.
    const size_t n = entries_.size();
    std::vector<bool> keep(n, true);
    for (size_t i = 0; i < n; ++i) {
        Entry e = entries_[i];  // the vector may grow while we step
        keep[i] = step(e, dt);
    }
    size_t w = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i < n && !keep[i]) continue;
        if (w != i) entries_[w] = std::move(entries_[i]);
        ++w;
    }
    entries_.resize(w);
}

}  // namespace fw
