// The grown-up check: before an address leaves the game, a panel spells five digits in
// words ("seven two nine four one") over a keypad of ten keys. Typing them in order lets
// the request through; a wrong key, the close button, the back key or kTimeout seconds
// close it and nothing happens. Input that cannot read passes at most once in 100,000
// panels: the digits are drawn at random, and each key pressed must be the next one, any
// other key closes the panel. A reading grown-up types five keys.
// Keys count once the panel has faded in, as a one-finger tap that begins and ends on the
// same key: a second finger spoils the tap under way. Every button's box is fixed by the
// layout, whatever the size of its picture (which is scaled to fit the box).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "overlay.h"

namespace fw {

class Sprite;

class GrownUpCheck : public Overlay {
public:
    static constexpr float kTimeout = 15.0f;
    static constexpr float kFadeIn = 0.25f;
    static constexpr int kDigits = 5;

    // A new code from the engine's random source; `onRight` runs once it is typed.
    static std::shared_ptr<GrownUpCheck> create(std::function<void()> onRight);

    struct Button {
        std::string label;  // the key's digit, or "close"
        Rect box;           // logical window coordinates
    };
    // The code as the panel spells it: "seven two nine four one".
    std::string question() const;
    // The ten keys in their order on the keypad (1 to 5, then 6 to 9 and 0), then the close button.
    const std::vector<Button>& buttons() const { return buttons_; }
    // The labels of the keys still to press, in order.
    std::vector<std::string> solution() const;
    // Digits typed right so far.
    int typed() const { return typed_; }
    float secondsLeft() const;
    // Faded in: taps count from now on.
    bool ready() const { return elapsed_ + 1e-6 >= kFadeIn; }

    void touchDown(int id, Vec2 p) override;
    void touchUp(int id, Vec2 p) override;
    void keyReleased(int code) override;
    void update(float dt) override;

    // Every picture the panel shows.
    static std::vector<std::string> pictures();

private:
    bool init() override;
    int hit(Vec2 p) const;  // index into buttons(), or -1
    void press(int index);
    // The picture centred in `slot`, scaled to fit it, fading in.
    Sprite* addPicture(const std::string& file, const Rect& slot, int opacity = 255);

    std::function<void()> onRight_;
    int code_[kDigits] = {};
    int typed_ = 0;
    std::vector<Button> buttons_;
    std::vector<Rect> typedSlots_;
    double elapsed_ = 0;  // seconds shown (the frames it ran)
    std::vector<int> down_;  // fingers down on the panel
    int tapFinger_ = -1;
    int tapOn_ = -1;         // the button the tap under way began on
};

}  // namespace fw
