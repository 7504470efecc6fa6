// SDL's events as the window loop's inputs, without a window: each case feeds a row
// of events to one translator and checks what every one of them asks for.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/sdl_events.h"

namespace {

using fw::EventTranslator;
using fw::Vec2;
using fw::WindowInput;

// Builds SDL events in memory, runs them through a translator and compares each answer with the
// one written beside it. The helpers fill in only the event fields that a case cares about, and
// the table at the end strings them into steps. A case gets a translator of its own, and its steps
// run in order, so a held button, the fingers that are down or a background state carries from one
// step to the next but not into another case. Steps about the page's visibility go in by a second
// call on the same translator.
constexpr int kW = 400, kH = 800;  // the window, for finger positions
// The raw ids are neither small nor in rising order, so an expected id of 1 or 2 can only come
// from the translator's own numbering: 9001, pressed first, becomes 1, and 42, pressed after it,
// becomes 2.
constexpr SDL_FingerID kFingerA = 9001, kFingerB = 42, kFingerC = 7;

// Turns a kind into text, so that a failed comparison prints words and not bare numbers.
const char* kindName(WindowInput::Kind k) {
    // Indexed by the enum's value, so the order has to be that of WindowInput::Kind. A kind added
    // there needs its name at the same place here, or the later names shift and a value past the
    // last name reads outside the array.
    static const char* const names[] = {"None",       "Quit",       "TouchDown", "TouchMove", "TouchUp",
                                        "Back",       "Background", "Foreground", "Shot",      "Resized",
                                        "Exposed",    "PicturesLost"};
    return names[k];
}

// Shared by press and release, which differ only in type. A `which` of 0 stands for an ordinary
// mouse; SDL_TOUCH_MOUSEID is SDL's mark on mouse events it made from touches.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event mouseDown(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    return mouseButton(SDL_MOUSEBUTTONDOWN, x, y, button, which);
}
SDL_Event mouseUp(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    return mouseButton(SDL_MOUSEBUTTONUP, x, y, button, which);
}
// Here `state` is a mask of the buttons held during the move, not a button number as in
// mouseButton. The default is a drag with the left button, and 0 is a move with nothing held.
SDL_Event mouseMove(int x, int y, Uint32 state = SDL_BUTTON_LMASK, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.state = state;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// x and y are fractions of the window, as SDL reports fingers, and not pixels. With the 400 by 800
// window, 0.5 and 0.25 are expected back as 200 and 200.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
// Makes a key press as well when `type` is SDL_KEYDOWN. Scancode and keycode are set apart because
// the back key has to be known by either: one step leaves the scancode unknown, gives only
// SDLK_AC_BACK and still expects Back.
SDL_Event keyUp(SDL_Scancode code, SDL_Keycode sym = SDLK_UNKNOWN, Uint32 type = SDL_KEYUP) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    return e;
}
// Window events share one outer type; what happened is in the inner `window.event`.
SDL_Event window(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}
// For events whose type says everything, such as quit, the app's background changes and the
// renderer's resets.
SDL_Event plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// One event (or, with `visible` 0 or 1, the page hidden or shown) and what it gives.
struct Step {
    SDL_Event event;
    // Its touch id and pixel are compared only when the kind is one of the three touch kinds.
    WindowInput want;
    // -1 sends `event` to translate(); 0 or 1 calls visibility() instead, and `event` is then not
    // looked at.
    int visible = -1;
};
// The event is only a filler, since a `visible` of 0 or 1 takes the other branch in the test.
Step page(bool visible, WindowInput want) { return {plain(SDL_FIRSTEVENT), want, visible ? 1 : 0}; }

// Relies on a default WindowInput having the kind None.
const WindowInput kNone;
// The id is the translator's, not SDL's: 0 for the mouse, 1 and up for fingers. The position is in
// window pixels.
WindowInput down(int id, float x, float y) { return {WindowInput::TouchDown, id, Vec2(x, y)}; }
WindowInput move(int id, float x, float y) { return {WindowInput::TouchMove, id, Vec2(x, y)}; }
WindowInput up(int id, float x, float y) { return {WindowInput::TouchUp, id, Vec2(x, y)}; }

struct Case {
    const char* name;
    // True: losing the focus or being minimised counts as going to the background. False: those
    // window events give nothing and the page's visibility decides, though
    // SDL_APP_DIDENTERBACKGROUND still counts.
    bool focusIsBackground;
    std::vector<Step> steps;
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EventTranslation : public ::testing::TestWithParam<Case> {};

TEST_P(EventTranslation, EachEventAsksForWhatTheLoopDoes) {
    // Made once per case and not per step, because the answers depend on earlier events: a release
    // gives TouchUp only after its press.
    EventTranslator events(GetParam().focusIsBackground);
    int n = 0;
    for (const Step& s : GetParam().steps) {
        // Counted from 1, so "event 3" in a failure is the third step of the case.
        ++n;
        const WindowInput got = s.visible >= 0 ? events.visibility(s.visible == 1) : events.translate(s.event, kW, kH);
        EXPECT_STREQ(kindName(got.kind), kindName(s.want.kind)) << "event " << n;
        // The range check needs TouchDown, TouchMove and TouchUp to stay next to each other in the
        // enum. Other kinds carry no touch to compare, and after a wrong kind the id and position
        // would only add noise. The loop goes on either way, so later steps are still checked.
        if (got.kind != s.want.kind || got.kind < WindowInput::TouchDown || got.kind > WindowInput::TouchUp) continue;
        EXPECT_EQ(got.touch, s.want.touch) << "event " << n;
        EXPECT_FLOAT_EQ(got.pixel.x, s.want.pixel.x) << "event " << n;
        EXPECT_FLOAT_EQ(got.pixel.y, s.want.pixel.y) << "event " << n;
    }
}

// With no name generator the tests are numbered from 0 in this order, and PrintTo supplies the
// names. The finger cases expect the lowest free id: A and B take 1 and 2, A lifts, C gets 1, and
// A coming back gets 3 because 1 and 2 are held. Background and Foreground are expected only on a
// change, so losing the focus, minimising and the app's own event in a row give a single
// Background. A move with no button in its state gives nothing but leaves the press standing, so
// the later release is still a TouchUp.
INSTANTIATE_TEST_SUITE_P(
    Window, EventTranslation,
    ::testing::Values(
        Case{"MouseDragIsTouchZero", true,
             {{mouseDown(10, 20), down(0, 10, 20)},
              {mouseMove(30, 40), move(0, 30, 40)},
              {mouseUp(50, 60), up(0, 50, 60)},
              // After the button is up, a move is no drag.
              {mouseMove(70, 80, 0), kNone}}},
        Case{"MouseMovesAndLiftsWithoutAPressAreIgnored", true,
             {{mouseMove(5, 5, 0), kNone},
              // Held down outside the window, then moved in.
              {mouseMove(5, 5, SDL_BUTTON_LMASK), kNone},
              {mouseUp(5, 5), kNone},
              {mouseDown(1, 2), down(0, 1, 2)},
              // The button let go outside: a move with no button in its state.
              {mouseMove(3, 4, 0), kNone},
              {mouseUp(3, 4), up(0, 3, 4)},
              {mouseUp(3, 4), kNone}}},
        Case{"OnlyTheLeftButtonTouches", true,
             {{mouseDown(1, 1, SDL_BUTTON_RIGHT), kNone},
              {mouseMove(2, 2, SDL_BUTTON_RMASK), kNone},
              {mouseUp(2, 2, SDL_BUTTON_RIGHT), kNone},
              {mouseDown(1, 1, SDL_BUTTON_MIDDLE), kNone}}},
        Case{"MouseEventsMadeFromTouchesAreIgnored", true,
             {{mouseDown(1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), kNone},
              {mouseMove(2, 2, SDL_BUTTON_LMASK, SDL_TOUCH_MOUSEID), kNone},
              {mouseUp(2, 2, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), kNone},
              // Nor do they end the mouse's own drag.
              {mouseDown(1, 1), down(0, 1, 1)},
              {mouseUp(2, 2, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), kNone},
              {mouseMove(3, 3), move(0, 3, 3)}}},
        Case{"FingersGetSmallIdsScaledToTheWindow", true,
             {{finger(SDL_FINGERDOWN, kFingerA, 0.5f, 0.25f), down(1, 200, 200)},
              {finger(SDL_FINGERDOWN, kFingerB, 0.0f, 1.0f), down(2, 0, 800)},
              {finger(SDL_FINGERMOTION, kFingerA, 0.25f, 0.5f), move(1, 100, 400)},
              {finger(SDL_FINGERMOTION, kFingerB, 1.0f, 0.0f), move(2, 400, 0)},
              {finger(SDL_FINGERUP, kFingerA, 0.25f, 0.5f), up(1, 100, 400)},
              {finger(SDL_FINGERUP, kFingerB, 1.0f, 0.0f), up(2, 400, 0)}}},
        Case{"AFreedIdIsTheNextFingersAndTheOthersKeepTheirs", true,
             {{finger(SDL_FINGERDOWN, kFingerA, 0, 0), down(1, 0, 0)},
              {finger(SDL_FINGERDOWN, kFingerB, 0, 0), down(2, 0, 0)},
              {finger(SDL_FINGERUP, kFingerA, 0, 0), up(1, 0, 0)},
              {finger(SDL_FINGERDOWN, kFingerC, 0, 0), down(1, 0, 0)},
              {finger(SDL_FINGERMOTION, kFingerB, 0, 0), move(2, 0, 0)},
              {finger(SDL_FINGERDOWN, kFingerA, 0, 0), down(3, 0, 0)},
              {finger(SDL_FINGERUP, kFingerB, 0, 0), up(2, 0, 0)},
              {finger(SDL_FINGERUP, kFingerC, 0, 0), up(1, 0, 0)},
              {finger(SDL_FINGERUP, kFingerA, 0, 0), up(3, 0, 0)},
              {finger(SDL_FINGERDOWN, kFingerB, 0, 0), down(1, 0, 0)}}},
        Case{"AFingerNotDownIsIgnored", true,
             {{finger(SDL_FINGERMOTION, kFingerA, 0.5f, 0.5f), kNone},
              {finger(SDL_FINGERUP, kFingerA, 0.5f, 0.5f), kNone},
              {finger(SDL_FINGERDOWN, kFingerA, 0, 0), down(1, 0, 0)},
              {finger(SDL_FINGERUP, kFingerA, 0, 0), up(1, 0, 0)},
              {finger(SDL_FINGERUP, kFingerA, 0, 0), kNone},
              {finger(SDL_FINGERMOTION, kFingerA, 0, 0), kNone}}},
        Case{"KeysOnRelease", true,
             {{keyUp(SDL_SCANCODE_ESCAPE, SDLK_UNKNOWN, SDL_KEYDOWN), kNone},
              {keyUp(SDL_SCANCODE_ESCAPE), {WindowInput::Back}},
              {keyUp(SDL_SCANCODE_AC_BACK), {WindowInput::Back}},
              {keyUp(SDL_SCANCODE_UNKNOWN, SDLK_AC_BACK), {WindowInput::Back}},
              {keyUp(SDL_SCANCODE_F12, SDLK_UNKNOWN, SDL_KEYDOWN), kNone},
              {keyUp(SDL_SCANCODE_F12), {WindowInput::Shot}},
              {keyUp(SDL_SCANCODE_SPACE, SDLK_SPACE), kNone},
              {keyUp(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), kNone}}},
        Case{"FocusAndMinimisingAreBackgroundAndForegroundOnce", true,
             {{window(SDL_WINDOWEVENT_FOCUS_GAINED), kNone},
              {window(SDL_WINDOWEVENT_FOCUS_LOST), {WindowInput::Background}},
              {window(SDL_WINDOWEVENT_MINIMIZED), kNone},
              {plain(SDL_APP_DIDENTERBACKGROUND), kNone},
              {window(SDL_WINDOWEVENT_RESTORED), {WindowInput::Foreground}},
              {window(SDL_WINDOWEVENT_FOCUS_GAINED), kNone},
              {window(SDL_WINDOWEVENT_MINIMIZED), {WindowInput::Background}},
              {plain(SDL_APP_WILLENTERFOREGROUND), {WindowInput::Foreground}},
              {plain(SDL_APP_WILLENTERFOREGROUND), kNone}}},
        Case{"InTheBrowserThePagesVisibilitySaysItNotTheFocus", false,
             {{window(SDL_WINDOWEVENT_FOCUS_LOST), kNone},
              {window(SDL_WINDOWEVENT_MINIMIZED), kNone},
              page(false, {WindowInput::Background}),
              page(false, kNone),
              {window(SDL_WINDOWEVENT_FOCUS_GAINED), kNone},
              page(true, {WindowInput::Foreground}),
              page(true, kNone),
              {plain(SDL_APP_DIDENTERBACKGROUND), {WindowInput::Background}},
              page(false, kNone)}},
        Case{"TheWindowItself", true,
             {{window(SDL_WINDOWEVENT_SIZE_CHANGED), {WindowInput::Resized}},
              {window(SDL_WINDOWEVENT_EXPOSED), {WindowInput::Exposed}},
              {window(SDL_WINDOWEVENT_MOVED), kNone},
              {plain(SDL_QUIT), {WindowInput::Quit}}}},
        // The device's textures gone: uploaded again; render targets (none here): a redraw.
        Case{"TheRenderersResets", false,
             {{plain(SDL_RENDER_DEVICE_RESET), {WindowInput::PicturesLost}},
              {plain(SDL_RENDER_TARGETS_RESET), {WindowInput::Exposed}},
              {plain(SDL_RENDER_DEVICE_RESET), {WindowInput::PicturesLost}}}}));

}  // namespace
