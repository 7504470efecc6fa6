// SDL's events as the loop's inputs. Touch-made mouse events are ignored (fingers
// come on their own), and so is a mouse that moves or lifts without the left button
// having gone down in the window.
#include "engine/platform/sdl_events.h"

namespace fw {

// Looks the finger up in fingers_, so a second down from a finger already held gets its old id
// back. Ids start at 1 because translate() gives 0 to the mouse.
int EventTranslator::fingerId(SDL_FingerID f, bool create) {
    auto it = fingers_.find(f);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    int id = 1;
    // The map is ordered by SDL's finger id, not by ours, so each time the candidate goes up the
    // scan starts again from the first entry. With 1 and 3 held, 1 is taken, then 2 matches
    // nothing and is given out.
    for (bool used = true; used;) {
        used = false;
        for (const auto& entry : fingers_) {
            if (entry.second == id) {
                used = true;
                ++id;
                break;
            }
        }
    }
    fingers_[f] = id;
    return id;
}

// The flag is shared by window focus, app events and visibility(), so a focus loss followed by a
// minimise gives one Background and then None.
WindowInput EventTranslator::background() {
    if (inBackground_) return {};
    inBackground_ = true;
    return {WindowInput::Background};
}

WindowInput EventTranslator::foreground() {
    if (!inBackground_) return {};
    inBackground_ = false;
    return {WindowInput::Foreground};
}

WindowInput EventTranslator::visibility(bool visible) { return visible ? foreground() : background(); }

WindowInput EventTranslator::translate(const SDL_Event& e, int windowW, int windowH) {
    switch (e.type) {
    case SDL_QUIT:
        return {WindowInput::Quit};
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouseDown_ = true;
        return {WindowInput::TouchDown, 0, Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y))};
    case SDL_MOUSEMOTION:
        // The button state is checked besides mouseDown_, so a release that never arrived here
        // does not leave a bare move dragging.
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_ || !(e.motion.state & SDL_BUTTON_LMASK)) break;
        return {WindowInput::TouchMove, 0, Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))};
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
        mouseDown_ = false;
        return {WindowInput::TouchUp, 0, Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y))};
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Only a down may create an id; a move or lift of an unknown finger gets -1 and is
        // dropped.
        const int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) break;
        const Vec2 p = Vec2(e.tfinger.x * static_cast<float>(windowW), e.tfinger.y * static_cast<float>(windowH));
        if (e.type == SDL_FINGERDOWN) return {WindowInput::TouchDown, id, p};
        if (e.type == SDL_FINGERMOTION) return {WindowInput::TouchMove, id, p};
        // Erased only after the id was read: the lift still carries it, and the next finger down
        // can take it again.
        fingers_.erase(e.tfinger.fingerId);
        return {WindowInput::TouchUp, id, p};
    }
    // Acts on release, so the repeated key-downs of a held key do not give several Backs.
    case SDL_KEYUP:
        if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK ||
            e.key.keysym.sym == SDLK_AC_BACK) {
            return {WindowInput::Back};
        }
        if (e.key.keysym.scancode == SDL_SCANCODE_F12) return {WindowInput::Shot};
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return {WindowInput::Resized};
        case SDL_WINDOWEVENT_EXPOSED:
            return {WindowInput::Exposed};
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            if (focusIsBackground_) return background();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            if (focusIsBackground_) return foreground();
            break;
        default:
            break;
        }
        break;
    // The renderer is kept; its textures are gone. Render targets we have none of:
    // the frame is drawn again.
    case SDL_RENDER_DEVICE_RESET:
        return {WindowInput::PicturesLost};
    case SDL_RENDER_TARGETS_RESET:
        return {WindowInput::Exposed};
    // Not subject to focusIsBackground_: these count in either mode, through the same flag.
    case SDL_APP_DIDENTERBACKGROUND:
        return background();
    case SDL_APP_WILLENTERFOREGROUND:
        return foreground();
    default:
        break;
    }
    // Every ignored event breaks out to here and gives kind None.
    return {};
}

}  // namespace fw
