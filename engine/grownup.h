// The grown-up check: before an address leaves the game, a panel asks a
// multiplication ("7 × 3") with four answers. The right answer lets the request
// through; a wrong one, the close button, the back key or kTimeout seconds without
// an answer close it and nothing happens. Taps count only once the panel has faded
// in, and only with one finger down: a second finger spoils the tap under way.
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

    // A new question from the engine's random source; `onRight` runs on the right answer.
    static std::shared_ptr<GrownUpCheck> create(std::function<void()> onRight);

    struct Button {
        std::string label;  // the number shown, or "close"
        Rect box;           // logical window coordinates
    };
    // "7 × 3"
    std::string question() const;
    // The four answers in their grid order, then the close button.
    std::vector<Button> buttons() const;
    int answer() const { return a_ * b_; }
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
    Sprite* addPicture(const std::string& file, Vec2 at, int opacity = 255);
    void addNumber(const std::vector<std::string>& glyphs, Vec2 centre);

    std::function<void()> onRight_;
    int a_ = 0, b_ = 0;
    int choices_[4] = {};
    std::vector<Sprite*> answerSprites_;
    Sprite* close_ = nullptr;
    double elapsed_ = 0;  // seconds shown (the frames it ran)
    std::vector<int> down_;  // fingers down on the panel
    int tapFinger_ = -1;
    int tapOn_ = -1;         // the button the tap under way began on
};

}  // namespace fw
