// How the tests play each kitchen stage that hands over: its tools' places and
// the plays that bring it to a step. A stage's own tests take its `Plays` as a
// second base beside StageTest; the shared cases (stage_common_test) make one
// on the test at hand.
#pragma once

#include <gtest/gtest.h>

#include "engine/geom.h"
#include "game/stages/Bowl_Fill_View.h"
#include "game/stages/Cake_Arrage.h"
#include "game/stages/Cake_Making.h"
#include "game/stages/Oven_View.h"
#include "game/stages/Process_2.h"
#include "stage_fixture.h"

namespace fwtest {

// `Cake_Making`, the dry ingredients.
namespace cake_making {

inline constexpr fw::Vec2 kBag{393, 843}, kBowl{390, 417}, kSalt{671, 769}, kBaking{126, 732}, kMixRest{654, 760};
inline constexpr fw::Vec2 kShovelRest{383, 964}, kBack{66, 947}, kMiss{700, 100};

enum Step { Flour, Salt, Baking, Mix, Done };

struct Plays {
    explicit Plays(StageTest* t) : test_(*t) {}
    // The stage built, and touch on (1 s after the build).
    frostwick::Cake_Making* Begin(fw::Size screen = {768, 1024}) {
        auto* s = test_.Start<frostwick::Cake_Making>(screen);
        test_.At(1.0 + StageTest::kFrame);
        return s;
    }
    // Plays every step before `s` and waits until the tool of `s` is ready and idle.
    void Play_To(Step s) {
        StageTest& t = test_;
        if (s > Flour)
            for (int i = 0; i < 3; ++i) {
                t.Drag(kBag, kBowl);
                t.At(t.Now() + 0.6);
            }
        if (s > Salt) {
            t.Drag(kSalt, kBowl);
            t.At(t.Now() + 3.8);
        }
        if (s > Baking) {
            t.Drag(kBaking, kBowl);
            t.At(t.Now() + 4.2 + 3.1);
        }
        if (s > Mix) {
            t.Drag(kMixRest, kBowl);
            t.At(t.Now() + 7.1);
        }
    }
    StageTest& test_;
};

}  // namespace cake_making

// `Process_2`, the batter.
namespace process_2 {

inline constexpr fw::Vec2 kBowl{390, 417}, kSugar{668, 743}, kVanilla{134, 759}, kPlate{391, 827}, kMilk{676, 791};
inline constexpr fw::Vec2 kBlender{626, 832}, kSprinkle{391, 827}, kSpoon{649, 772}, kBack{66, 947}, kMiss{700, 100};
inline constexpr fw::Vec2 kEgg[3] = {{366, 872}, {279, 810}, {432, 801}};

enum Step { Sugar, Vanilla, Butter, Eggs, Milk, Blender, Sprinkle, Spoon, Done };

struct Plays {
    explicit Plays(StageTest* t) : test_(*t) {}
    // The stage built, and touch on (1 s after the build).
    frostwick::Process_2* Begin(fw::Size screen = {768, 1024}) {
        auto* s = test_.Start<frostwick::Process_2>(screen);
        test_.At(1.0 + StageTest::kFrame);
        return s;
    }
    // Plays every step before `s` and waits until the tool of `s` is ready and idle.
    void Play_To(Step s) {
        if (s > Sugar) Drop_And_Wait(kSugar, 3.8);
        if (s > Vanilla) Drop_And_Wait(kVanilla, 3.8);
        if (s > Butter)
            for (int i = 0; i < 6; ++i) Drop_And_Wait(kPlate, i < 5 ? 0.6 : 4.6);
        if (s > Eggs)
            for (int i = 0; i < 3; ++i) Drop_And_Wait(kEgg[i], 2.6);
        if (s > Milk) Drop_And_Wait(kMilk, 4.9);
        if (s > Blender) Drop_And_Wait(kBlender, 8.6);
        if (s > Sprinkle) Drop_And_Wait(kSprinkle, 9.3);
        if (s > Spoon) Drop_And_Wait(kSpoon, 10.1);
    }
    void Drop_And_Wait(fw::Vec2 from, double seconds) {
        test_.Drag(from, kBowl);
        test_.At(test_.Now() + seconds);
    }
    StageTest& test_;
};

}  // namespace process_2

// `Bowl_Fill_View`, the mold filling.
namespace bowl_fill {

inline constexpr int kMoves = 6;  // frames of moves in a drag of the bowl
inline constexpr fw::Vec2 kBowl{575, 549}, kMold0{187, 560}, kMold1{192, 335}, kMold2{521, 320}, kBack{66, 947};

struct Plays {
    explicit Plays(StageTest* t) : test_(*t) {}
    // The bowl from its rest onto `target` (layer coordinates); returns the clock at the drop.
    double Drop_Bowl(fw::Vec2 target) {
        test_.Drag(test_.Stage<frostwick::Bowl_Fill_View>()->Star_Bowl->getPosition(), target, kMoves);
        return test_.engine_->time();
    }
    StageTest& test_;
};

}  // namespace bowl_fill

// `Oven_View`, the bake.
namespace oven {

inline constexpr int kMoves = 6;  // frames of moves in a drag of a mold
inline constexpr fw::Vec2 kMold_Rest{120, 412}, kOven{463, 647}, kSwitch{691, 827}, kBack{66, 947};

struct Plays {
    explicit Plays(StageTest* t) : test_(*t) {}
    // The waiting mold into the oven; afterwards the clock is at the moment of the drop.
    void Load_Mold() { test_.Drag(kMold_Rest, kOven, kMoves); }
    // From the build to "ready to bake": input on, three molds in.
    void Load_Three() {
        test_.At(1.1);
        for (int i = 0; i < 3; ++i) {
            Load_Mold();
            if (i < 2) test_.engine_->advance(2.05);  // refill: 1 s out of sight, 1 s sliding in
        }
        test_.engine_->advance(0.25);  // input is back on
    }
    StageTest& test_;
};

}  // namespace oven

// `Cake_Arrage`, the layering.
namespace cake_arrage {

inline constexpr fw::Vec2 kBack{66, 947};

// Where the pen has to be for its tip to sit on a layer's centre.
inline fw::Vec2 Pen_Over(fw::Vec2 layer) { return {layer.x + 70, layer.y + 110}; }

struct Plays {
    explicit Plays(StageTest* t) : test_(*t) {}
    frostwick::Cake_Arrage* Running() const { return test_.Stage<frostwick::Cake_Arrage>(); }
    // `n` finger moves across the middle of `layer`, one per frame.
    void Rub(fw::Vec2 layer, int n, bool perFrame = true) {
        for (int k = 0; k < n; ++k) {
            test_.Move(Pen_Over({layer.x + (k % 2 ? 25.0f : -25.0f), layer.y}));
            if (perFrame) test_.engine_->advance(StageTest::kFrame);
        }
    }
    fw::Vec2 Layer_Pos(int i) const { return Running()->Color_Layer[i]->getPosition(); }

    // Mold i is ready: tap it and wait for the pen to arrive.
    void Place_Cake(int i) {
        ASSERT_EQ(Running()->Mold_Sprite[i]->getOpacity(), 255);
        test_.Tap(frostwick::Cake_Arrage::Mold_Arrival());
        test_.engine_->advance(4.0);
        ASSERT_EQ(Running()->Pen_Sprite->getPosition(), frostwick::Cake_Arrage::Pen_Rest());
    }
    // Picks the pen at rest and colors the due layer in one drag.
    void Color_Layer(int i) {
        test_.Down(frostwick::Cake_Arrage::Pen_Rest());
        ASSERT_TRUE(Running()->Is_Dragging);
        Rub(Layer_Pos(i), 251);
        test_.Up(Pen_Over(Layer_Pos(i)));
    }
    // From a ready first mold through `n` cakes, waiting for each next mold.
    void Play_Cakes(int n) {
        for (int i = 0; i < n; ++i) {
            Place_Cake(i);
            Color_Layer(i);
            if (i < 2) test_.engine_->advance(2.1);
        }
    }
    StageTest& test_;
};

}  // namespace cake_arrage

}  // namespace fwtest
