/*
 * Gives the stages one set of rules for handling a tool: it is picked by its box, opacity and
 * idleness, its drop is tested by overlapping boxes, and a miss slides it home. The free functions
 * keep no state and work on the nodes passed in, so the slide's own running action is what keeps a
 * tool from being picked again before it is home. Finger_Area treats x and y apart, with one Reach
 * for each. Only Stage_Loops remembers anything: the ids of the loops it started.
 */
#include "game/stages/kitchen_tool.h"

#include <string>
#include <utility>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/app/layout.h"

namespace frostwick {

fw::Sprite* Add_Picture(fw::Node* parent, const std::string& file, const std::string& name, int z) {
    fw::Sprite* s = parent->add(fw::Sprite::create(file), z);
    s->setName(name);
    return s;
}

fw::Sprite* Add_Centred(fw::Node* parent, const std::string& file, const std::string& name, int z) {
    fw::Sprite* s = Add_Picture(parent, file, name, z);
    fw::Size p = parent->getContentSize();
    s->setPosition(p.width / 2, p.height / 2);
    return s;
}

// Built by hand: a stage's build names a few hundred sprites, and printf is slow in the browser.
std::string Indexed(const char* member, int i) { return std::string(member) + '[' + std::to_string(i) + ']'; }
std::string Indexed(const char* member, int i, int j) {
    return std::string(member) + '[' + std::to_string(i) + "][" + std::to_string(j) + ']';
}

bool Touched(const fw::Node* node, fw::Vec2 p) { return node->getBoundingBox().containsPoint(p); }

bool Ready(const fw::Node* hit, const fw::Node* idle) {
    return hit->getOpacity() == 255 && idle->getNumberOfRunningActions() == 0;
}

bool Can_Pick(const fw::Node* hit, fw::Vec2 p, const fw::Node* idle) { return Touched(hit, p) && Ready(hit, idle); }

// Tests the position, not the box: a sprite partly in view whose position lies outside the window
// counts as off screen.
bool On_Screen(const fw::Node* node) {
    const fw::Size win = fw::director().getWinSize();
    return fw::Rect(0, 0, win.width, win.height).containsPoint(node->getPosition());
}

namespace {

struct Span {
    float lo, hi;
};

// One axis of Finger_Area: the control spans `own` on it, and `facing` holds the
// spans of the neighbours that overlap it across the axis.
Span Reach(Span own, const std::vector<Span>& facing) {
    // A control spanning 100 to 120 starts with the reach 84 to 136.
    Span out{own.lo - kFinger_Reach, own.hi + kFinger_Reach};
    bool lo_free = true, hi_free = true;
    for (const Span& n : facing) {
        // The half-way point counts only where it is tighter than the limit so far, so the nearest
        // neighbour wins in whatever order they come. One spanning 60 to 80 moves the lower limit
        // from 84 to 90 and bars that side from the widening below. A neighbour overlapping `own`
        // on this axis limits neither side.
        if (n.hi <= own.lo && (n.hi + own.lo) / 2 >= out.lo) out.lo = (n.hi + own.lo) / 2, lo_free = false;
        if (n.lo >= own.hi && (n.lo + own.hi) / 2 <= out.hi) out.hi = (n.lo + own.hi) / 2, hi_free = false;
    }
    // 84 to 136 is 12 short of 64, so two free sides give 78 to 142. With the lower side held at
    // 90, the upper takes all 18 and ends at 154. With both held, the area stays smaller than
    // kFinger_Size.
    const float short_by = kFinger_Size - (out.hi - out.lo);
    if (short_by > 0 && lo_free && hi_free) {
        out.lo -= short_by / 2;
        out.hi += short_by / 2;
    } else if (short_by > 0 && lo_free) {
        out.lo -= short_by;
    } else if (short_by > 0 && hi_free) {
        out.hi += short_by;
    }
    return out;
}

}  // namespace

fw::Rect Finger_Area(const fw::Rect& box, const std::vector<fw::Rect>& neighbours) {
    std::vector<Span> left_right, below_above;
    for (const fw::Rect& n : neighbours) {
        // The comparisons are strict: a neighbour that only touches the box's edge line, or lies
        // diagonally off it, does not face it.
        if (n.minY() < box.maxY() && n.maxY() > box.minY()) left_right.push_back({n.minX(), n.maxX()});
        if (n.minX() < box.maxX() && n.maxX() > box.minX()) below_above.push_back({n.minY(), n.maxY()});
    }
    const Span x = Reach({box.minX(), box.maxX()}, left_right);
    const Span y = Reach({box.minY(), box.maxY()}, below_above);
    return {x.lo, y.lo, x.hi - x.lo, y.hi - y.lo};
}

bool Dropped_On(const fw::Node* carried, const fw::Node* target) {
    return carried->getBoundingBox().intersectsRect(target->getBoundingBox());
}

// The z order drops at once, before the slide. Stopping the tool's actions on the way also drops
// `then`.
void Snap_Back(fw::Node* tool, fw::Vec2 rest, std::function<void()> then) {
    tool->setLocalZOrder(1);
    if (then)
        tool->runAction(fw::sequence(fw::moveTo(0.2f, rest), fw::call(std::move(then))));
    else
        tool->runAction(fw::moveTo(0.2f, rest));
}

// Sets no starting values: the caller must have the layer small and transparent beforehand, or
// there is nothing to see growing.
fw::ActionPtr Grow_In(float delay, float seconds) {
    return fw::sequence(fw::delay(delay), fw::spawn(fw::scaleTo(seconds, POS_AVG()), fw::fadeTo(seconds, 255)));
}

// The two actions run side by side and end together only when `turns` equals the number of frames.
// With 3 frames and 5 turns, the third picture stays on from 4 s until the turning ends at 10 s.
void Turn_Mixture(fw::Sprite* mixture, std::vector<std::string> frames, std::uint32_t turns) {
    mixture->runAction(fw::animate(std::move(frames), 2.0f));
    mixture->runAction(fw::repeat(fw::rotateBy(2.0f, 360), turns));
}

void Stage_Loops::Play(const char* file) { Ids.push_back(fw::audio().playEffect(file, true, 1.0f, 0.0f, 1.0f)); }

// Clearing the ids makes a second Stop do nothing.
void Stage_Loops::Stop() {
    for (unsigned id : Ids) fw::audio().stopEffect(id);
    Ids.clear();
}

}  // namespace frostwick
