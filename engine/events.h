// Input: one event dispatcher for the whole application, with an on/off switch.
// Touch listeners are handed the touches one by one, each finger on its own: a
// listener that holds one touch still hears the began of the next. Key
// listeners get released keys.
// Listeners are tied to a node and only hear events while it runs in the
// running scene (not in one being faded out).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "geom.h"

namespace fw {

class Node;

enum KeyCode : int {
    kKeyNone = 0,
    kKeyBack = 6,  // Escape on a keyboard, the back key on Android
    kKeyOther = 1,
};

struct Touch {
    int id = 0;
    Vec2 location;      // logical window coordinates, origin bottom-left
    // Logical window coordinates with the origin at the top-left (y down).
    Vec2 getLocationInView() const;
    Vec2 getLocation() const { return location; }
};

struct Event {};

struct TouchListener {
    // Began returns true to claim the touch; moved and ended follow only for a claimed touch.
    // Every finger's touch begins on its own, also while another one is claimed.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    bool swallowTouches = false;
    static std::shared_ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }

    std::vector<int> claimed;  // ids of the touches this listener holds
    bool holds(int id) const { return std::find(claimed.begin(), claimed.end(), id) != claimed.end(); }
    void release(int id) { claimed.erase(std::remove(claimed.begin(), claimed.end(), id), claimed.end()); }
};

using KeyHandler = std::function<void(int keyCode, Event*)>;

struct KeyListener {
    KeyHandler onKeyPressed;
    KeyHandler onKeyReleased;
    static std::shared_ptr<KeyListener> create() { return std::make_shared<KeyListener>(); }
};

class EventDispatcher {
public:
    // While off, neither touches nor keys reach any listener.
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    // The listener lives while `node` does and hears events while the node runs;
    // topmost nodes hear first.
    void addListenerWithSceneGraphPriority(std::shared_ptr<TouchListener> l, Node* node);
    void addListenerWithSceneGraphPriority(std::shared_ptr<KeyListener> l, Node* node);
    void removeListener(const std::shared_ptr<TouchListener>& l);
    void removeListener(const std::shared_ptr<KeyListener>& l);

    // Called by the backends; points are logical window coordinates, origin bottom-left.
    void touchDown(int id, Vec2 p);
    void touchMove(int id, Vec2 p);
    void touchUp(int id, Vec2 p);
    void keyPressed(int code);
    void keyReleased(int code);

private:
    template <class L>
    struct Entry {
        std::weak_ptr<Node> node;
        std::shared_ptr<L> listener;
    };
    void prune();
    void key(int code, KeyHandler KeyListener::*which);

    bool enabled_ = true;
    std::vector<Entry<TouchListener>> touch_;
    std::vector<Entry<KeyListener>> keys_;
};

}  // namespace fw
