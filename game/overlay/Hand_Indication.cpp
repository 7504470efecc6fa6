/*
 * Guides the player with a pointing hand, two pulsing rings and particle bursts. The sprites are
 * made once, transparent and parked; a show method places one and runs a sequence on it that makes
 * it visible, repeats a movement and finally fades and parks it again. Hiding cuts such a sequence
 * short and restores the same idle state. Bursts are separate: their delay runs on the layer
 * itself, so hiding the hand or a ring does not cancel them.
 */
#include "game/overlay/Hand_Indication.h"

#include <algorithm>
#include <cstdint>

#include "engine/action.h"
#include "game/app/layout.h"
#include "game/scenes/Scene_Base.h"

namespace frostwick {

namespace {

// A negative count wraps: -1 becomes 4294967295 passes, which Show uses for a hint that stays
// until it is hidden.
std::uint32_t Cycles(int repeat) { return static_cast<std::uint32_t>(repeat); }

// The size the stages show the hand at.
constexpr float kShow_Scale = 0.8f;

// Transparent and parked: the end of every sequence.
fw::ActionPtr Fade_Out_And_Park() {
    // Both steps take no time, and the opacity goes first, so the jump to the parking spot is not
    // seen.
    return fw::sequence(fw::fadeTo(0, 0), fw::moveTo(0, kParked));
}

}  // namespace

std::shared_ptr<Hand_Indication> Hand_Indication::create() { return fw::makeNode<Hand_Indication>(); }

std::vector<std::string> Hand_Indication::Pictures() { return {"Hand_Indication.png", "round_indication.png", "fx_star.png"}; }

bool Hand_Indication::init() {
    if (!fw::Layer::init()) return false;

    Hand_Sprite = add(fw::Sprite::create("Hand_Indication.png"));
    Hand_Sprite->setName("Hand_Sprite");
    Hand_Sprite->setScale(0, 0);
    // Positions given to the hand are therefore where it points. Hand_Area repeats these
    // fractions, so a change here must be made there too.
    Hand_Sprite->setAnchorPoint({0.3f, 1.0f});  // the fingertip
    Park(Hand_Sprite);
    Hand_Sprite->setOpacity(0);

    Round_Sprite_1 = add(fw::Sprite::create("round_indication.png"));
    Round_Sprite_1->setName("Round_Sprite_1");
    Round_Sprite_1->setScale(POSX(), POSY());
    Park(Round_Sprite_1);
    Round_Sprite_1->setOpacity(0);

    Round_Sprite_2 = add(fw::Sprite::create("round_indication.png"));
    Round_Sprite_2->setName("Round_Sprite_2");
    // Ring_Pulse sets no starting scale, so this ring's first pulse grows from nothing, while the
    // first ring starts at its normal size.
    Round_Sprite_2->setScale(0, 0);
    Park(Round_Sprite_2);
    Round_Sprite_2->setOpacity(0);
    return true;
}

// Leaves the opacity alone: a hand that was idle stays transparent at its starting point until the
// sequence's delay is over.
void Hand_Indication::Prepare_Hand(fw::Vec2 start, int rot, float scale) {
    Hand_Sprite->setPosition(start);
    Hand_Sprite->setRotation(float(rot));
    Hand_Sprite->setScale(POS_AVG() * scale);
}

void Hand_Indication::OneWayMove(fw::Vec2 from, fw::Vec2 to, int rot, float delay, float scale, int repeat) {
    Prepare_Hand(from, rot, scale);
    // One pass takes 1.5 s: a slide of 1 s, a fade of 0.5 s, then a jump back while transparent.
    // With a delay of 0.5 and two passes the hand is parked after 3.5 s.
    Hand_Sprite->runAction(fw::sequence(
        fw::delay(delay),
        fw::repeat(fw::sequence(fw::fadeTo(0, 255), fw::moveTo(1.0f, to), fw::fadeTo(0.5f, 0), fw::moveTo(0, from)),
                   Cycles(repeat)),
        Fade_Out_And_Park()));
}

void Hand_Indication::TowWayMove(fw::Vec2 a, fw::Vec2 b, int rot, float delay, float scale, int repeat) {
    Prepare_Hand(a, rot, scale);
    // The hand is made visible once, outside the repeat, and stays so both ways; each 2 s pass
    // ends at its start, so no jump back is needed.
    Hand_Sprite->runAction(fw::sequence(fw::delay(delay), fw::fadeTo(0, 255),
                                        fw::repeat(fw::sequence(fw::moveTo(1.0f, b), fw::moveTo(1.0f, a)), Cycles(repeat)),
                                        Fade_Out_And_Park()));
}

void Hand_Indication::TowMove(fw::Vec2 a, fw::Vec2 b, fw::Vec2 c, int rot, float delay, float scale, int repeat) {
    Prepare_Hand(a, rot, scale);
    // As in the one-way move, the return to the start happens while transparent; with two legs a
    // pass takes 2.5 s.
    Hand_Sprite->runAction(fw::sequence(
        fw::delay(delay),
        fw::repeat(fw::sequence(fw::fadeTo(0, 255), fw::moveTo(1.0f, b), fw::moveTo(1.0f, c), fw::fadeTo(0.5f, 0),
                                fw::moveTo(0, a)),
                   Cycles(repeat)),
        Fade_Out_And_Park()));
}

void Hand_Indication::Blink(fw::Vec2 pos, int rot, float delay, float scale, int repeat) {
    // Stopped first, so that an earlier movement cannot carry the hand away from the spot where it
    // blinks.
    Hand_Sprite->stopAllActions();
    Prepare_Hand(pos, rot, scale);
    Hand_Sprite->runAction(fw::sequence(fw::delay(delay),
                                        fw::repeat(fw::sequence(fw::fadeTo(0.5f, 255), fw::fadeTo(0.5f, 0)), Cycles(repeat)),
                                        Fade_Out_And_Park()));
}

void Hand_Indication::Hide(fw::Node* node) {
    // The actions must stop before the rest, or a running sequence would set opacity and position
    // again on its next step.
    node->stopAllActions();
    node->setOpacity(0);
    Park(node);
}

void Hand_Indication::HideHand() { Hide(Hand_Sprite); }

// A hint of another kind shows nothing. Both kinds start at once, unrotated, and go on until
// HideHand.
void Hand_Indication::Show(const Hint& hint) {
    if (hint.kind == Hint::Slide) OneWayMove(hint.from, hint.to, 0, 0, kShow_Scale, -1);
    if (hint.kind == Hint::Blink) Blink(hint.from, 0, 0, kShow_Scale, -1);
}

// Also true during a sequence's delay, when the hand may still be transparent.
bool Hand_Indication::Hand_Busy() const { return Hand_Sprite->getNumberOfRunningActions() > 0; }

// The hand hangs from its fingertip: 30 % of its width left of it, the rest right,
// its whole height below. A slide is straight, so both ends bound it.
fw::Rect Hand_Indication::Hand_Area(const Hint& hint) const {
    const fw::Size pic = Hand_Sprite->getContentSize();
    // Must use the scale Show uses. With a factor of 1, a 100x200 picture becomes 80x160; a slide
    // from (100, 500) to (300, 400) then covers x from 76 to 356 and y from 240 to 500.
    const float s = POS_AVG() * kShow_Scale, w = pic.width * s, h = pic.height * s;
    const float x0 = std::min(hint.from.x, hint.to.x) - 0.3f * w, x1 = std::max(hint.from.x, hint.to.x) + 0.7f * w;
    const float y0 = std::min(hint.from.y, hint.to.y) - h, y1 = std::max(hint.from.y, hint.to.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

void Hand_Indication::HideRound1() { Hide(Round_Sprite_1); }
void Hand_Indication::HideRound2() { Hide(Round_Sprite_2); }

void Hand_Indication::Ring_Pulse(fw::Sprite* ring, fw::Vec2 pos, float delay, int repeat) {
    ring->setPosition(pos);
    float avg = POS_AVG();
    // Each pulse takes 0.8 s, so three pulses without delay last 0.1 + 2.4 = 2.5 s before the ring
    // is parked.
    ring->runAction(fw::sequence(
        fw::delay(delay), fw::fadeTo(0.1f, 255),
        fw::repeat(fw::sequence(fw::scaleTo(0.4f, avg * 1.1f), fw::scaleTo(0.4f, avg * 0.9f)), Cycles(repeat)),
        Fade_Out_And_Park()));
}

void Hand_Indication::Round1Indi1(fw::Vec2 pos, float delay, int repeat) { Ring_Pulse(Round_Sprite_1, pos, delay, repeat); }
void Hand_Indication::Round1Indi2(fw::Vec2 pos, float delay, int repeat) { Ring_Pulse(Round_Sprite_2, pos, delay, repeat); }

void Hand_Indication::Particle(fw::Vec2 pos, float delay, bool phase) {
    auto effect = fw::ParticleSystem::create(phase ? "PhaseCompleteParticle.plist" : "MV_ToolCompleteParticle.plist");
    fw::ParticleSystem*& slot = phase ? Phase_Particle : Tool_Particle;
    // Taken before the effect is moved into the children below; the slot only points to it and
    // does not own it.
    slot = effect.get();
    slot->setName(phase ? "Phase_Particle" : "Tool_Particle");
    slot->setScale(POS_AVG());
    slot->setPosition(pos);
    // Keeps the effect from emitting until resetSystem starts it after the delay.
    slot->stopSystem();
    addChild(std::move(effect));
    // The member is read when the burst fires: a newer effect in the same slot wins.
    runAction(fw::sequence(fw::delay(delay), fw::call([this, phase] {
                               if (phase) {
                                   Phase_Particle->resetSystem();
                               } else {
                                   Tool_Particle->resetSystem();
                                   Play_Effect("tool_particle.mp3");
                               }
                           })));
}

}  // namespace frostwick
