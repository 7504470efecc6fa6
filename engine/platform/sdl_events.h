// SDL's events as what the window build's loop acts on: the mouse and fingers as
// touches with small stable ids, Escape and the phone's back key as back, focus and
// minimising as background and foreground (each told once), F12 as a screenshot, a
// reset render device as pictures to upload again.
// Needs no window: the loop passes the window's size in.
#pragma once

#include <SDL_events.h>

#include <map>

#include "engine/geom.h"

namespace fw {

// What one SDL event asks of the loop.
struct WindowInput {
    // PicturesLost: the GPU let go of every texture (SDL's render-device reset).
    enum Kind { None, Quit, TouchDown, TouchMove, TouchUp, Back, Background, Foreground, Shot, Resized, Exposed,
                PicturesLost };
    WindowInput() = default;
    WindowInput(Kind k, int id = 0, Vec2 at = {}) : kind(k), touch(id), pixel(at) {}

    Kind kind = None;
    int touch = 0;  // the touch's id: 0 for the mouse, 1 and up for fingers
    Vec2 pixel;     // where, in window pixels from the top-left corner (touches only)
};

class EventTranslator {
public:
    // With `focusIsBackground` a window that loses focus or is minimised is the app
    // in the background (the desktop). In the browser the page's visibility says it
    // instead, through visibility().
    explicit EventTranslator(bool focusIsBackground) : focusIsBackground_(focusIsBackground) {}

    // One event; `windowW` x `windowH` is the window's size in pixels, which finger
    // positions (0..1 across the window in SDL) are scaled to.
    WindowInput translate(const SDL_Event& e, int windowW, int windowH);
    // The page shown or hidden: Foreground or Background, None when it already was.
    WindowInput visibility(bool visible);

private:
    // A finger's id, the smallest from 1 up not held by another finger; -1 for a
    // finger not down (unless `create`).
    int fingerId(SDL_FingerID f, bool create);
    WindowInput background();
    WindowInput foreground();

    bool focusIsBackground_;
    std::map<SDL_FingerID, int> fingers_;
    bool mouseDown_ = false;
    bool inBackground_ = false;
};

}  // namespace fw
