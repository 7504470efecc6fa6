// The grown-up check's panel: layout, code, keys and timeout.
#include "grownup.h"

#include <algorithm>

#include "action.h"
#include "engine.h"
#include "events.h"

namespace fw {

namespace {

// Offsets from the window's centre and sizes, in logical units (the pictures are drawn
// at these sizes; any other is scaled to fit).
constexpr Size kPanelSize{640, 600};
constexpr Vec2 kAskAt{0, 218};
constexpr Size kAskSize{380, 56};
constexpr Vec2 kCloseAt{276, 256};
constexpr Size kCloseSize{84, 84};
// The word row and the typed row are centred for five entries (-228 + 4 * 114 = 228, -148 + 4 * 74
// = 148); another number of digits needs new starting offsets.
constexpr float kWordY = 148, kWordX0 = -228, kWordStep = 114;
constexpr Size kWordSize{110, 56};
constexpr float kTypedY = 52, kTypedX0 = -148, kTypedStep = 74;
constexpr Size kTypedSize{64, 88};
constexpr float kKeyY[2] = {-66, -182};
constexpr float kKeyX0 = -220, kKeyStep = 110;
constexpr Size kKeySize{96, 96};
constexpr Size kDigitSize{52, 80};
constexpr int kDimOpacity = 150;
constexpr int kKeys = 10;
const char kKeyOrder[kKeys + 1] = "1234567890";

const char* const kWords[10] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

std::string digitPicture(int d) { return "GrownUp_Digit_" + std::to_string(d) + ".png"; }
std::string wordPicture(int d) { return "GrownUp_Word_" + std::to_string(d) + ".png"; }

Rect around(Vec2 centre, Size s) { return {centre.x - s.width / 2, centre.y - s.height / 2, s.width, s.height}; }

// Centred in `slot` and as large as fits it, the picture's proportions kept.
void fit(Sprite* s, const Rect& slot) {
    s->setPosition({slot.midX(), slot.midY()});
    Size got = s->getContentSize();
    // A picture without a size keeps its scale, which avoids dividing by zero. Otherwise the
    // tighter side decides: 200x100 in a 96x96 slot gives min(0.48, 0.96), drawn at 96x48.
    if (got.width > 0 && got.height > 0)
        s->setScale(std::min(slot.size.width / got.width, slot.size.height / got.height));
}

}  // namespace

// `onRight` runs at most once, after the last right digit. Closing the panel by its button, a
// wrong digit, the back key or the timeout drops it uncalled.
std::shared_ptr<GrownUpCheck> GrownUpCheck::create(std::function<void()> onRight) {
    auto g = std::make_shared<GrownUpCheck>();
    g->onRight_ = std::move(onRight);
    if (!g->init()) return nullptr;
    return g;
}

// Has to name every file that init() and press() draw, so a picture added there belongs here too.
std::vector<std::string> GrownUpCheck::pictures() {
    std::vector<std::string> out = {"GrownUp_Dim.png", "GrownUp_Panel.png", "GrownUp_Ask.png",
                                    "GrownUp_Key.png", "GrownUp_Slot.png",  "GrownUp_Close.png"};
    for (int d = 0; d <= 9; ++d) out.push_back(digitPicture(d));
    for (int d = 0; d <= 9; ++d) out.push_back(wordPicture(d));
    return out;
}

Sprite* GrownUpCheck::addPicture(const std::string& file, const Rect& slot, int opacity) {
    Sprite* s = add(Sprite::create(file));
    fit(s, slot);
    s->setOpacity(0);
    s->runAction(fadeTo(kFadeIn, opacity));
    return s;
}

bool GrownUpCheck::init() {
    Random& rnd = Engine::get().random();
    // Drawn from the engine's seeded source, so the same seed and the same earlier draws give the
    // same code. Digits may repeat.
    for (int& d : code_) d = rnd.range(0, 9);

    Size win = Engine::get().director().getWinSize();
    const Vec2 c{win.width / 2, win.height / 2};
    Sprite* dim = addPicture("GrownUp_Dim.png", around(c, win), kDimOpacity);
    // Replaces the proportional scale from addPicture(): the dimmer must cover the whole window,
    // even if stretched. The floor of 1 keeps an empty picture from dividing by zero.
    dim->setScale(win.width / std::max(1.0f, dim->getContentSize().width),
                  win.height / std::max(1.0f, dim->getContentSize().height));
    addPicture("GrownUp_Panel.png", around(c, kPanelSize));
    addPicture("GrownUp_Ask.png", around(c + kAskAt, kAskSize));
    for (int i = 0; i < kDigits; ++i) {
        addPicture(wordPicture(code_[i]), around({c.x + kWordX0 + kWordStep * float(i), c.y + kWordY}, kWordSize));
        typedSlots_.push_back(around({c.x + kTypedX0 + kTypedStep * float(i), c.y + kTypedY}, kTypedSize));
        addPicture("GrownUp_Slot.png", typedSlots_.back());
    }
    for (int i = 0; i < kKeys; ++i) {
        // Five keys to a row: index 7, the key "8", lands in column 2 of the second row, at x
        // offset -220 + 2 * 110 = 0 and y offset -182.
        const Vec2 at{c.x + kKeyX0 + kKeyStep * float(i % 5), c.y + kKeyY[i / 5]};
        buttons_.push_back({std::string(1, kKeyOrder[i]), around(at, kKeySize)});
        addPicture("GrownUp_Key.png", buttons_.back().box);
        addPicture(digitPicture(kKeyOrder[i] - '0'), around(at, kDigitSize));
    }
    buttons_.push_back({"close", around(c + kCloseAt, kCloseSize)});
    addPicture("GrownUp_Close.png", buttons_.back().box);
    setName("GrownUpCheck");
    scheduleUpdate();
    return true;
}

std::string GrownUpCheck::question() const {
    std::string out;
    for (int d : code_) out += (out.empty() ? "" : " ") + std::string(kWords[d]);
    return out;
}

// Only the digits still to be typed, so the list shrinks with each right key.
std::vector<std::string> GrownUpCheck::solution() const {
    std::vector<std::string> out;
    for (int i = typed_; i < kDigits; ++i) out.push_back(std::to_string(code_[i]));
    return out;
}

float GrownUpCheck::secondsLeft() const { return float(std::max(0.0, kTimeout - elapsed_)); }

int GrownUpCheck::hit(Vec2 p) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].box.containsPoint(p)) return int(i);
    return -1;
}

void GrownUpCheck::touchDown(int id, Vec2 p) {
    // In the background nothing is tapped: the panel waits as it is.
    if (!Engine::get().director().isAnimating()) return;
    if (std::find(down_.begin(), down_.end(), id) == down_.end()) down_.push_back(id);
    if (down_.size() == 1) {
        tapFinger_ = id;
        // A finger that lands before the panel is ready is still tracked, but its release presses
        // nothing.
        tapOn_ = ready() ? hit(p) : -1;
    } else {
        // Lifting the second finger does not bring the first one's tap back.
        tapOn_ = -1;  // two fingers: not a tap
    }
}

void GrownUpCheck::touchUp(int id, Vec2 p) {
    auto it = std::find(down_.begin(), down_.end(), id);
    if (it == down_.end()) return;  // began before the panel, or in the background
    down_.erase(it);
    if (id != tapFinger_) return;
    tapFinger_ = -1;
    const int on = tapOn_;
    // Cleared before press(), which may close the panel.
    tapOn_ = -1;
    // Down and up must meet the same button, so sliding off it cancels the tap.
    if (on >= 0 && hit(p) == on && Engine::get().director().isAnimating()) press(on);
}

void GrownUpCheck::keyReleased(int code) {
    if (code == kKeyBack && Engine::get().director().isAnimating()) Engine::get().director().closeOverlay();
}

void GrownUpCheck::press(int index) {
    Director& d = Engine::get().director();
    const Button& b = buttons_[size_t(index)];
    // One wrong digit ends the check at once: with a code starting 3 7, typing 3 then 5 closes the
    // panel. "close" is tested first, as its label is no digit. typed_ must be below kDigits here.
    if (b.label == "close" || b.label != std::to_string(code_[typed_])) {
        d.closeOverlay();
        return;
    }
    const Rect& slot = typedSlots_[size_t(typed_)];
    fit(add(Sprite::create(digitPicture(code_[typed_]))), around({slot.midX(), slot.midY()}, kDigitSize));
    if (++typed_ < kDigits) return;
    // Taken out of the panel before closing, since the director may then let go of it. The
    // call-back runs last, with the panel already closed, so it can change scenes or open another
    // panel.
    auto onRight = std::move(onRight_);
    d.closeOverlay();
    if (onRight) onRight();
}

void GrownUpCheck::update(float dt) {
    elapsed_ += dt;
    // The small slack makes up for rounding in the summed frame times, which could otherwise delay
    // the close by a frame.
    if (elapsed_ + 1e-6 >= kTimeout) Engine::get().director().closeOverlay();
}

}  // namespace fw
