#include "game/stages/kitchen_tool.h"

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

std::string Indexed(const char* member, int i) { return fw::format("%s[%d]", member, i); }
std::string Indexed(const char* member, int i, int j) { return fw::format("%s[%d][%d]", member, i, j); }

bool Touched(const fw::Node* node, fw::Vec2 p) { return node->getBoundingBox().containsPoint(p); }

bool Can_Pick(const fw::Node* hit, fw::Vec2 p, const fw::Node* idle) {
    return Touched(hit, p) && hit->getOpacity() == 255 && idle->getNumberOfRunningActions() == 0;
}

bool Dropped_On(const fw::Node* carried, const fw::Node* target) {
    return carried->getBoundingBox().intersectsRect(target->getBoundingBox());
}

void Snap_Back(fw::Node* tool, fw::Vec2 rest, std::function<void()> then) {
    tool->setLocalZOrder(1);
    if (then)
        tool->runAction(fw::sequence(fw::moveTo(0.2f, rest), fw::call(std::move(then))));
    else
        tool->runAction(fw::moveTo(0.2f, rest));
}

fw::ActionPtr Grow_In(float delay, float seconds) {
    return fw::sequence(fw::delay(delay), fw::spawn(fw::scaleTo(seconds, POS_AVG()), fw::fadeTo(seconds, 255)));
}

void Turn_Mixture(fw::Sprite* mixture, std::vector<std::string> frames, std::uint32_t turns) {
    mixture->runAction(fw::animate(std::move(frames), 2.0f));
    mixture->runAction(fw::repeat(fw::rotateBy(2.0f, 360), turns));
}

void Stage_Loops::Play(const char* file) { Ids.push_back(fw::audio().playEffect(file, true, 1.0f, 0.0f, 1.0f)); }

void Stage_Loops::Stop() {
    for (unsigned id : Ids) fw::audio().stopEffect(id);
    Ids.clear();
}

}  // namespace frostwick
