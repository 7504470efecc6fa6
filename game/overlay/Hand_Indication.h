// `Hand_Indication`: the guidance overlay a stage puts over its scene at z 100.
//
// A pointing hand, two pulsing rings and reward particle bursts. It never takes
// touches. Positions are in the coordinates of the layer that holds it (the
// overlay sits at that layer's origin, unscaled). Rotations in degrees, times in
// seconds; a repeat count is unsigned, so -1 means 4294967295 cycles.
//
//   hnd_CMP1 = add(Hand_Indication::create(), 100);   // or Scene_Base::Add_Guidance
//   hnd_CMP1->OneWayMove(from, to, 0, 0.1f, 0.8f, -1);
//   ...
//   hnd_CMP1->HideHand();
//
// A stage says what its next step is as a `Hint`; Show() plays it the way the
// stages' own guidance does (the hand at 0.8, without delay, until hidden).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/geom.h"
#include "engine/node.h"
#include "engine/particles.h"

namespace frostwick {

// One step as the hand shows it: slide from `from` to `to` (pick there, drop or
// rub here), or blink on `from` (tap there). Points in the overlay's coordinates.
struct Hint {
    enum Kind : std::uint8_t { None, Slide, Blink };
    Kind kind = None;
    fw::Vec2 from, to;

    static Hint Drag(fw::Vec2 from, fw::Vec2 to) { return {Slide, from, to}; }
    static Hint Tap(fw::Vec2 at) { return {Blink, at, at}; }
    explicit operator bool() const { return kind != None; }
};

class Hand_Indication : public fw::Layer {
public:
    // A built overlay: everything parked and transparent.
    static std::shared_ptr<Hand_Indication> create();
    // Every picture it shows (the bursts' too).
    static std::vector<std::string> Pictures();
    bool init() override;

    // Hand slides from -> to (1 s), fades out (0.5 s), jumps back; one cycle 1.5 s.
    void OneWayMove(fw::Vec2 from, fw::Vec2 to, int rot, float delay, float scale, int repeat);
    // Hand slides a -> b -> a (1 s each); one cycle 2 s.
    void TowWayMove(fw::Vec2 a, fw::Vec2 b, int rot, float delay, float scale, int repeat);
    // Hand slides a -> b -> c (1 s each), fades out (0.5 s), jumps back; one cycle 2.5 s.
    void TowMove(fw::Vec2 a, fw::Vec2 b, fw::Vec2 c, int rot, float delay, float scale, int repeat);
    // Hand blinks at pos (0.5 s in, 0.5 s out); replaces whatever the hand was doing.
    void Blink(fw::Vec2 pos, int rot, float delay, float scale, int repeat);
    // Stops and hides the hand at once.
    void HideHand();
    // Plays `hint` until HideHand: a OneWayMove or a Blink, rotation 0, no delay, scale 0.8.
    void Show(const Hint& hint);
    // The hand runs a sequence (showing something, or about to).
    bool Hand_Busy() const;
    // Everything the hand covers while it shows `hint`.
    fw::Rect Hand_Area(const Hint& hint) const;

    // Ring 1 / ring 2 pulses at pos (0.4 s up to 1.1, 0.4 s down to 0.9).
    void Round1Indi1(fw::Vec2 pos, float delay, int repeat);
    void Round1Indi2(fw::Vec2 pos, float delay, int repeat);
    void HideRound1();
    void HideRound2();

    // A burst at pos after delay; phase false: the tool effect with the chime
    // "tool_particle.mp3", phase true: the silent phase effect.
    void Particle(fw::Vec2 pos, float delay, bool phase);

    fw::Sprite* Hand_Sprite = nullptr;
    fw::Sprite* Round_Sprite_1 = nullptr;
    fw::Sprite* Round_Sprite_2 = nullptr;
    fw::ParticleSystem* Tool_Particle = nullptr;   // newest effect of Particle(.., false)
    fw::ParticleSystem* Phase_Particle = nullptr;  // newest effect of Particle(.., true)

private:
    void Prepare_Hand(fw::Vec2 start, int rot, float scale);
    void Ring_Pulse(fw::Sprite* ring, fw::Vec2 pos, float delay, int repeat);
    static void Hide(fw::Node* node);
};

}  // namespace frostwick
