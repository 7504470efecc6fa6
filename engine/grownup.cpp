// The grown-up check's panel: layout, question, taps and timeout.
#include "grownup.h"

#include <algorithm>

#include "action.h"
#include "engine.h"
#include "events.h"

namespace fw {

namespace {

// Offsets from the window's centre, in logical units (the pictures are sized for them).
constexpr Vec2 kAskAt{-20, 218};
constexpr float kQuestionY = 118;
constexpr Vec2 kAnswerAt[4] = {{-125, -42}, {125, -42}, {-125, -202}, {125, -202}};
constexpr Vec2 kCloseAt{240, 260};
constexpr float kQuestionStep = 60;  // glyph to glyph in the question
constexpr float kDigitStep = 46;     // digit to digit in an answer
constexpr int kDimOpacity = 150;

const char* const kTimes = "\xc3\x97";  // ×

std::string digitPicture(char d) { return std::string("GrownUp_Digit_") + d + ".png"; }

std::vector<std::string> digitPictures(int n) {
    std::vector<std::string> out;
    for (char c : std::to_string(n)) out.push_back(digitPicture(c));
    return out;
}

}  // namespace

std::shared_ptr<GrownUpCheck> GrownUpCheck::create(std::function<void()> onRight) {
    auto g = std::make_shared<GrownUpCheck>();
    g->onRight_ = std::move(onRight);
    if (!g->init()) return nullptr;
    return g;
}

std::vector<std::string> GrownUpCheck::pictures() {
    std::vector<std::string> out = {"GrownUp_Dim.png",    "GrownUp_Panel.png",  "GrownUp_Ask.png",
                                    "GrownUp_Answer.png", "GrownUp_Close.png",  "GrownUp_Times.png",
                                    "GrownUp_Equals.png", "GrownUp_Question.png"};
    for (char d = '0'; d <= '9'; ++d) out.push_back(digitPicture(d));
    return out;
}

Sprite* GrownUpCheck::addPicture(const std::string& file, Vec2 at, int opacity) {
    Sprite* s = add(Sprite::create(file));
    s->setPosition(at);
    s->setOpacity(0);
    s->runAction(fadeTo(kFadeIn, opacity));
    return s;
}

void GrownUpCheck::addNumber(const std::vector<std::string>& glyphs, Vec2 centre) {
    float x = centre.x - kDigitStep * float(glyphs.size() - 1) / 2;
    for (const std::string& g : glyphs) {
        addPicture(g, {x, centre.y});
        x += kDigitStep;
    }
}

bool GrownUpCheck::init() {
    Random& rnd = Engine::get().random();
    a_ = rnd.range(2, 9);
    b_ = rnd.range(2, 9);
    const int right = a_ * b_;
    // Wrong answers a hasty guess might give: the neighbouring rows and columns, off by one or ten.
    std::vector<int> near = {right + a_, right - a_, right + b_, right - b_, right + 1, right - 1, right + 10,
                             right - 10, a_ + b_};
    std::vector<int> wrong;
    for (int v : near)
        if (v > 0 && v < 100 && v != right && std::find(wrong.begin(), wrong.end(), v) == wrong.end())
            wrong.push_back(v);
    // Three of them, chosen at random (a shuffle by the engine's source, so replays agree).
    for (size_t i = 0; i + 1 < wrong.size(); ++i)
        std::swap(wrong[i], wrong[size_t(rnd.range(int(i), int(wrong.size()) - 1))]);
    const int at = rnd.range(0, 3);
    for (int i = 0, w = 0; i < 4; ++i) choices_[i] = i == at ? right : wrong[size_t(w++)];

    Size win = Engine::get().director().getWinSize();
    const Vec2 c{win.width / 2, win.height / 2};
    Sprite* dim = addPicture("GrownUp_Dim.png", c, kDimOpacity);
    dim->setScale(win.width / std::max(1.0f, dim->getContentSize().width),
                  win.height / std::max(1.0f, dim->getContentSize().height));
    addPicture("GrownUp_Panel.png", c);
    addPicture("GrownUp_Ask.png", c + kAskAt);
    const std::vector<std::string> line = {digitPicture(char('0' + a_)), "GrownUp_Times.png",
                                           digitPicture(char('0' + b_)), "GrownUp_Equals.png",
                                           "GrownUp_Question.png"};
    for (size_t i = 0; i < line.size(); ++i)
        addPicture(line[i], {c.x + kQuestionStep * (float(i) - 2), c.y + kQuestionY});
    for (int i = 0; i < 4; ++i) {
        answerSprites_.push_back(addPicture("GrownUp_Answer.png", c + kAnswerAt[i]));
        addNumber(digitPictures(choices_[i]), c + kAnswerAt[i]);
    }
    close_ = addPicture("GrownUp_Close.png", c + kCloseAt);
    setName("GrownUpCheck");
    scheduleUpdate();
    return true;
}

std::string GrownUpCheck::question() const {
    return std::to_string(a_) + " " + kTimes + " " + std::to_string(b_);
}

std::vector<GrownUpCheck::Button> GrownUpCheck::buttons() const {
    std::vector<Button> out;
    for (int i = 0; i < 4; ++i) out.push_back({std::to_string(choices_[i]), answerSprites_[size_t(i)]->getBoundingBox()});
    out.push_back({"close", close_->getBoundingBox()});
    return out;
}

float GrownUpCheck::secondsLeft() const { return float(std::max(0.0, kTimeout - elapsed_)); }

int GrownUpCheck::hit(Vec2 p) const {
    auto all = buttons();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].box.containsPoint(p)) return int(i);
    return -1;
}

void GrownUpCheck::touchDown(int id, Vec2 p) {
    // In the background nothing is tapped: the panel waits as it is.
    if (!Engine::get().director().isAnimating()) return;
    if (std::find(down_.begin(), down_.end(), id) == down_.end()) down_.push_back(id);
    if (down_.size() == 1) {
        tapFinger_ = id;
        tapOn_ = ready() ? hit(p) : -1;
    } else {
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
    tapOn_ = -1;
    if (on >= 0 && hit(p) == on && Engine::get().director().isAnimating()) press(on);
}

void GrownUpCheck::keyReleased(int code) {
    if (code == kKeyBack && Engine::get().director().isAnimating()) Engine::get().director().closeOverlay();
}

void GrownUpCheck::press(int index) {
    Director& d = Engine::get().director();
    const bool right = index < 4 && choices_[index] == answer();
    auto onRight = right ? std::move(onRight_) : nullptr;
    d.closeOverlay();
    if (onRight) onRight();
}

void GrownUpCheck::update(float dt) {
    elapsed_ += dt;
    if (elapsed_ + 1e-6 >= kTimeout) Engine::get().director().closeOverlay();
}

}  // namespace fw
