// The event dispatcher: touches and keys to listeners of running nodes.
#include "events.h"

#include <algorithm>
#include <map>

#include "engine.h"
#include "node.h"
#include "overlay.h"

namespace fw {

Vec2 Touch::getLocationInView() const {
    Size win = Engine::get().director().getWinSize();
    return {location.x, win.height - location.y};
}

void EventDispatcher::addListenerWithSceneGraphPriority(std::shared_ptr<TouchListener> l, Node* node) {
    if (!l || !node) return;
    touch_.push_back({node->weak_from_this(), std::move(l)});
}

void EventDispatcher::addListenerWithSceneGraphPriority(std::shared_ptr<KeyListener> l, Node* node) {
    if (!l || !node) return;
    keys_.push_back({node->weak_from_this(), std::move(l)});
}

void EventDispatcher::removeListener(const std::shared_ptr<TouchListener>& l) {
    touch_.erase(std::remove_if(touch_.begin(), touch_.end(), [&](auto& e) { return e.listener == l; }),
                 touch_.end());
}

void EventDispatcher::removeListener(const std::shared_ptr<KeyListener>& l) {
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [&](auto& e) { return e.listener == l; }),
                keys_.end());
}

void EventDispatcher::prune() {
    touch_.erase(std::remove_if(touch_.begin(), touch_.end(), [](auto& e) { return e.node.expired(); }),
                 touch_.end());
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [](auto& e) { return e.node.expired(); }),
                keys_.end());
}

// Position of every node of the running scene in drawing order.
static void drawOrder(Node* n, std::map<const Node*, int>& order, int& next) {
    auto kids = n->sortedChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) drawOrder(kids[i], order, next);
    order[n] = next++;
    for (; i < kids.size(); ++i) drawOrder(kids[i], order, next);
}

// The node runs in the director's running scene (a scene being faded out still
// runs, but hears nothing).
static bool hears(const Node& n) {
    if (!n.isRunning()) return false;
    const Node* root = &n;
    while (root->getParent()) root = root->getParent();
    return root == Engine::get().director().getRunningScene();
}

template <class L>
struct Target {
    std::weak_ptr<Node> node;
    std::shared_ptr<L> l;
    // A call-back may have removed the node or replaced the scene since the list was made.
    bool live() const {
        auto n = node.lock();
        return n && hears(*n);
    }
};

template <class L, class E>
static std::vector<Target<L>> targetsOf(const std::vector<E>& entries) {
    std::map<const Node*, int> order;
    int next = 0;
    if (Node* root = Engine::get().director().getRunningScene()) drawOrder(root, order, next);
    std::vector<std::pair<int, Target<L>>> live;
    for (auto& e : entries) {
        auto node = e.node.lock();
        if (!node || !node->isRunning()) continue;
        auto it = order.find(node.get());
        if (it == order.end()) continue;
        live.push_back({it->second, Target<L>{e.node, e.listener}});
    }
    // Topmost first; listeners of one node in the order they were added.
    std::stable_sort(live.begin(), live.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::vector<Target<L>> out;
    for (auto& p : live) out.push_back(p.second);
    return out;
}

// The engine's panel over the scene, when one is shown: it takes every touch and key,
// whether or not the game has switched its own input off.
static std::shared_ptr<Overlay> overlay() { return Engine::get().director().getOverlay(); }

void EventDispatcher::touchDown(int id, Vec2 p) {
    // A new touch with the id of one we never saw end replaces it.
    for (auto& e : touch_) e.listener->release(id);
    if (auto o = overlay()) return o->touchDown(id, p);
    if (!enabled_) return;
    prune();
    Touch t{id, p};
    for (auto& tg : targetsOf<TouchListener>(touch_)) {
        auto& l = tg.l;
        if (!enabled_) break;
        if (!tg.live()) continue;
        if (!l->onTouchBegan) continue;
        if (l->onTouchBegan(&t, nullptr)) {
            l->claimed.push_back(id);
            if (l->swallowTouches) break;
        }
    }
}

void EventDispatcher::touchMove(int id, Vec2 p) {
    if (auto o = overlay()) return o->touchMove(id, p);
    if (!enabled_) return;
    Touch t{id, p};
    for (auto& tg : targetsOf<TouchListener>(touch_)) {
        auto& l = tg.l;
        if (!enabled_) break;
        if (!tg.live()) continue;
        if (l->holds(id) && l->onTouchMoved) l->onTouchMoved(&t, nullptr);
    }
}

void EventDispatcher::touchUp(int id, Vec2 p) {
    std::vector<std::shared_ptr<TouchListener>> holders;
    for (auto& e : touch_)
        if (e.listener->holds(id)) {
            e.listener->release(id);
            holders.push_back(e.listener);
        }
    if (auto o = overlay()) return o->touchUp(id, p);
    if (!enabled_) return;
    Touch t{id, p};
    for (auto& tg : targetsOf<TouchListener>(touch_)) {
        auto& l = tg.l;
        if (!enabled_) break;
        if (!tg.live()) continue;
        if (std::find(holders.begin(), holders.end(), l) == holders.end()) continue;
        if (l->onTouchEnded) l->onTouchEnded(&t, nullptr);
    }
}

void EventDispatcher::key(int code, KeyHandler KeyListener::*which) {
    if (auto o = overlay()) {
        if (which == &KeyListener::onKeyReleased) o->keyReleased(code);
        return;
    }
    if (!enabled_) return;
    for (auto& tg : targetsOf<KeyListener>(keys_)) {
        if (!enabled_) break;
        if (!tg.live()) continue;
        if (auto& fn = tg.l.get()->*which) fn(code, nullptr);
    }
}

void EventDispatcher::keyPressed(int code) { key(code, &KeyListener::onKeyPressed); }

void EventDispatcher::keyReleased(int code) { key(code, &KeyListener::onKeyReleased); }

}  // namespace fw
