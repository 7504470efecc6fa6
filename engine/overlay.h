// A panel the engine itself puts over the running scene, as an operating system
// shows a dialog over an app. The director draws it above the scene and runs its
// actions and timers; while it is shown, every touch and key goes to it and none
// to the scene, whose own actions and timers keep running.
#pragma once

#include "geom.h"
#include "node.h"

namespace fw {

class Overlay : public Node {
public:
    // Points are logical window coordinates, origin bottom-left.
    virtual void touchDown(int id, Vec2 p) { (void)id; (void)p; }
    virtual void touchMove(int id, Vec2 p) { (void)id; (void)p; }
    virtual void touchUp(int id, Vec2 p) { (void)id; (void)p; }
    virtual void keyReleased(int code) { (void)code; }
};

}  // namespace fw
