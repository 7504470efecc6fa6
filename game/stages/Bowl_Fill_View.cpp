/*
 * Gives the player one drag, the bowl onto the first mold, and plays the rest as a single action
 * sequence on the bowl. A drop that hits runs Pour_Sequence, which visits the molds in order,
 * calls Pour_Into and End_Pour a second apart at each, and ends in NextScen. The bowl's opacity is
 * the gate between the two halves: onTouchBegan picks the bowl up only at kReady, and the sequence
 * sets kUsed before its first move, so a pour under way can't be restarted by touch.
 */
#include "game/stages/Bowl_Fill_View.h"

#include <utility>
#include <vector>

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "game/app/globals.h"
#include "game/stages/Oven_View.h"
#include "game/stages/kitchen_tool.h"

namespace frostwick {

std::shared_ptr<fw::Scene> Bowl_Fill_View::Next_Scene() { return Oven_View::createScene(); }

fw::Vec2 Bowl_Fill_View::Bowl_Rest() { return {POSX() * 575, POSY() * 549}; }

// Keep in step with init: each file name used there is also listed here.
Pictures Bowl_Fill_View::Scene_Pictures() {
    return Join({Stage_Pictures(),
                 {"BFV_BG.png", "PA_Star_Bowl_Back.png", "PA_Star_Bowl_Liquid.png", "PA_Star_Bowl.png",
                  "PA_Star_Bowl_Shadow.png"},
                 Numbered("PA_Star_Bowl_Animation_%d.png", 1, 2), Numbered("PA_Mold_%d.png", 1, 3),
                 Numbered("PA_Mod_Liquid_%d.png", 1, 3), Numbered("PA_Mod_Front_%d.png", 1, 3),
                 Numbered("PA_Mod_Shadow_%d.png", 1, 3)});
}
// Names the same stage as Next_Scene; change both together, or the wrong pictures are decoded
// ahead.
Pictures Bowl_Fill_View::Next_Pictures() { return Join({Oven_View::Scene_Pictures(), Level_Pictures()}); }

bool Bowl_Fill_View::init() {
    if (!fw::Layer::init()) return false;
    const float X = POSX(), Y = POSY();

    Add_Guidance(hnd_BFV, "hnd_BFV");

    BG_Sprite = Add_Picture(this, "BFV_BG.png", "BG_Sprite");
    Fill_Background(BG_Sprite);

    // The bowl: back, batter, front rim, and its shadow behind it all.
    Star_Bowl = Add_Picture(this, "PA_Star_Bowl_Back.png", "Star_Bowl", 5);
    Star_Bowl->setPosition(Bowl_Rest());
    Star_Bowl->setScale(X, Y);
    Star_Bowl->setOpacity(kReady);
    Star_Liquid = Add_Centred(Star_Bowl, "PA_Star_Bowl_Liquid.png", "Star_Liquid");
    Star_Front = Add_Centred(Star_Bowl, "PA_Star_Bowl.png", "Star_Front");
    Star_Shadow = Add_Centred(Star_Bowl, "PA_Star_Bowl_Shadow.png", "Star_Shadow", -1);

    for (int i = 0; i < 3; ++i) {
        Mold_Sprite[i] = Add_Picture(this, fw::format("PA_Mold_%d.png", i + 1), Indexed("Mold_Sprite", i));
        // Only a placeholder, like the stream's position below; the real places are set after the
        // loop.
        Mold_Sprite[i]->setPosition(Bowl_Rest());
        Mold_Sprite[i]->setScale(X, Y);

        Pour_Stream[i] = Add_Picture(this, "PA_Star_Bowl_Animation_1.png", Indexed("Pour_Stream", i), 5);
        Pour_Stream[i]->setPosition(Bowl_Rest());
        Pour_Stream[i]->setScale(X, Y);
        Pour_Stream[i]->setVisible(false);
        // Runs from the start even while hidden, so Pour_Into and End_Pour only have to switch
        // visibility.
        Pour_Stream[i]->runAction(fw::repeatForever(
            fw::animate({"PA_Star_Bowl_Animation_1.png", "PA_Star_Bowl_Animation_2.png"}, 0.1f)));

        // The batter grows from nothing between the mold's shadow and its front rim.
        const int n = i + 1;
        Mold_Liquid[i] = Add_Centred(Mold_Sprite[i], fw::format("PA_Mod_Liquid_%d.png", n), Indexed("Mold_Liquid", i));
        Mold_Liquid[i]->setScale(0);
        Mold_Front[i] = Add_Centred(Mold_Sprite[i], fw::format("PA_Mod_Front_%d.png", n), Indexed("Mold_Front", i));
        Mold_Shadow[i] =
            Add_Centred(Mold_Sprite[i], fw::format("PA_Mod_Shadow_%d.png", n), Indexed("Mold_Shadow", i), -1);
    }
    Mold_Sprite[0]->setPosition(X * 187, Y * 560);
    Mold_Sprite[1]->setPosition(X * 192, Y * 335);
    Mold_Sprite[2]->setPosition(X * 521, Y * 320);
    // Each stream hangs about 16 right of and 120 to 140 above its mold: mold 0 is at (187, 560),
    // its stream at (203, 679).
    Pour_Stream[0]->setPosition(X * 203, Y * 679);
    Pour_Stream[1]->setPosition(X * 207, Y * 457);
    Pour_Stream[2]->setPosition(X * 537, Y * 462);

    // Bowl to the first mold, over and over, until the bowl is picked.
    hnd_BFV->OneWayMove(Star_Bowl->getPosition(), Mold_Sprite[0]->getPosition(), 0, 0, 0.8f, -1);

    Back_Button = Add_Back_Button({X * 66, Y * 947});
    Watch_Hints(hnd_BFV, Back_Button);

    if (isIphon5) Tall_Display_Fit(this, BG_Sprite);

    // Key input 2 s later, the touch listener, touch on after 1 s.
    Build_Epilogue();
    return true;
}

// Empty once the bowl is used, so no hint shows during the pour.
Hint Bowl_Fill_View::Next_Hint() const {
    if (!Ready(Star_Bowl)) return {};
    return Hint::Drag(Star_Bowl->getPosition(), Mold_Sprite[0]->getPosition());
}

bool Bowl_Fill_View::onTouchBegan(fw::Touch*, fw::Event*) {
    // No test for running actions here, and the bowl keeps its z-order.
    if (!Is_Dragging && Touched(Star_Bowl, Touch_Point) && Star_Bowl->getOpacity() == kReady) {
        Star_Shadow->setVisible(false);
        Tap_Sound();
        hnd_BFV->HideHand();
        Is_Dragging = true;
    }
    if (Touched(Back_Button, Touch_Point)) Press_Back_Button(Back_Button);
    return true;
}

void Bowl_Fill_View::onTouchMoved(fw::Touch*, fw::Event*) {
    // No grab offset is kept: the bowl's position jumps to the finger on the first move.
    if (Is_Dragging) Star_Bowl->setPosition(Touch_Point);
}

void Bowl_Fill_View::onTouchEnded(fw::Touch*, fw::Event*) {
    if (!Is_Dragging) return;
    Is_Dragging = false;
    Hold_Touch(0.2f);

    // Only the first mold is a target: its centre has to be under the bowl.
    if (Touched(Star_Bowl, Mold_Sprite[0]->getPosition())) {
        Progress();
        Pour_Sequence();
    } else {
        Star_Shadow->setVisible(true);
        // The opacity is still kReady after a miss, so the bowl can be dragged again.
        Star_Bowl->runAction(fw::moveTo(0.2f, Bowl_Rest()));
    }
}

void Bowl_Fill_View::Pour_Sequence() {
    const float X = POSX(), Y = POSY();
    // 254 looks the same as 255 on screen but closes the bowl to touch.
    Star_Bowl->setOpacity(kUsed);

    // Over each mold: tilt, pour for a second, straighten up.
    const fw::Vec2 over[3] = {{X * 370, Y * 877}, {X * 358, Y * 663}, {X * 690, Y * 663}};
    // Six steps for each mold and two at the end. A mold takes 0.5 + 0.5 + 1.0 + 0.5 = 2.5 s, so
    // with the 2 s exit NextScen comes 9.5 s after the drop.
    std::vector<fw::ActionPtr> steps;
    for (int i = 0; i < 3; ++i) {
        steps.push_back(fw::moveTo(0.5f, over[i]));
        steps.push_back(fw::rotateTo(0.5f, -45));
        // i is captured by value because the call runs long after this loop has ended.
        steps.push_back(fw::call([this, i] { Pour_Into(i); }));
        steps.push_back(fw::delay(1.0f));
        steps.push_back(fw::call([this, i] { End_Pour(i); }));
        steps.push_back(fw::rotateTo(0.5f, 0));
    }
    steps.push_back(fw::moveTo(2.0f, {X * 1300, Y * 663}));
    steps.push_back(fw::call([this] { NextScen(); }));
    Star_Bowl->runAction(fw::sequence(std::move(steps)));
}

void Bowl_Fill_View::Pour_Into(int i) {
    Pour_Stream[i]->setVisible(true);
    // Takes the same 1 s as the delay in Pour_Sequence, so the mold is full just as End_Pour hides
    // the stream. Change the two times together.
    Mold_Liquid[i]->runAction(fw::scaleTo(1.0f, 1.0f));
    // The targets are absolute, not factors: the bowl's batter keeps its size at the first mold,
    // then shrinks to 0.9 and 0.8.
    if (i == 1) Star_Liquid->runAction(fw::scaleTo(1.0f, 0.9f));
    if (i == 2) Star_Liquid->runAction(fw::scaleTo(1.0f, 0.8f));
    Play_Effect("Pour water.mp3");
}

void Bowl_Fill_View::End_Pour(int i) {
    Pour_Stream[i]->setVisible(false);
    // Cuts the pouring sound to the length of the pour, along with any other effect playing at
    // that moment.
    fw::audio().stopAllEffects();
}

}  // namespace frostwick
