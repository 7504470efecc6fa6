/*
 * Takes the player through four steps in a fixed order: three scoops of flour, the salt, the
 * baking powder, then mixing. Opacity 255 marks the tool whose turn it is; each step takes its own
 * tool off 255 and, directly or at the end of its animation, opens the next. A touch goes through
 * Pick, which records Selected_Tool, then Carried follows the finger, and onTouchEnded either runs
 * the tool's step or snaps it back. Mix_Step closes the chain with NextScen.
 */
#include "game/stages/Cake_Making.h"

#include "engine/action.h"
#include "engine/engine.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/stages/Process_2.h"

namespace frostwick {

namespace {

// Rest places of the tools (design frame).
fw::Vec2 Shovel_Rest() { return {POSX() * 383, POSY() * 964}; }
fw::Vec2 Salt_Rest() { return {POSX() * 671, POSY() * 769}; }
fw::Vec2 Baking_Rest() { return {POSX() * 126, POSY() * 732}; }
// Same height as the hand's waiting place right of the window, so it slides in level.
fw::Vec2 Mix_Rest() { return {POSX() * 654, POSY() * 760}; }

}  // namespace

std::shared_ptr<fw::Scene> Cake_Making::Next_Scene() { return Process_2::createScene(); }

// Also lists pictures that appear only later through setTexture or an animation, such as the
// second mixing hand; keep them here when those change.
Pictures Cake_Making::Scene_Pictures() {
    return Join({Stage_Pictures(),
                 {"Process_1BG.png", "PA_Bowl.png", "PA_Bowl_Flure.png", "PA_Salt_Powder.png", "PA_Bowl_BakingPowder.png",
                  "PA_FlourBag.png", "PA_Flaur_Showel.png", "PA_Spoon_Flour.png", "PA_Flour_ShowelHalf.png",
                  "PA_Baking_Bowl.png", "PA_Baking_Baking_Powder.png", "PA_Baking_Upper_Object.png",
                  "PA_Baking_Shadow.png", "PA_Salt.png", "fx_dot.png", "PA_Mixure_Hand_1.png", "PA_Mixure_Hand_2.png"},
                 Numbered("PA_Bowl_Flour_Ani_%d.png", 1, 4)});
}
Pictures Cake_Making::Next_Pictures() { return Join({Process_2::Scene_Pictures(), Level_Pictures()}); }

bool Cake_Making::init() {
    if (!fw::Layer::init()) return false;
    const float X = POSX(), Y = POSY();
    fw::Size win = fw::director().getWinSize();

    Scoop_Count = 0;
    Add_Guidance(hnd_CMP1, "hnd_CMP1");

    BG_Sprite = Add_Picture(this, "Process_1BG.png", "BG_Sprite");
    BG_Sprite->setPosition(win.width / 2, win.height / 2);
    BG_Sprite->setScale(X, Y);

    Bowl_Sprite = Add_Picture(this, "PA_Bowl.png", "Bowl_Sprite");
    Bowl_Sprite->setPosition(X * 390, Y * 417);
    Bowl_Sprite->setScale(X, Y);

    Flour_Layer = Add_Picture(this, "PA_Bowl_Flure.png", "Flour_Layer");
    Flour_Layer->setPosition(X * 390, Y * 417);
    // Starts at 0.7 so that three scoops of 0.1 each bring the heap to full size.
    Flour_Layer->setScale(X * 0.7f, Y * 0.7f);
    Flour_Layer->setVisible(false);

    Salt_Layer = Add_Picture(this, "PA_Salt_Powder.png", "Salt_Layer");
    Salt_Layer->setPosition(X * 302, Y * 427);
    // Scale and opacity are both 0, so no salt shows until Salt_Step runs Grow_In; the baking
    // powder layer below starts the same way.
    Salt_Layer->setScale(0, 0);
    Salt_Layer->setOpacity(0);

    BakingPowder_Layer = Add_Picture(this, "PA_Bowl_BakingPowder.png", "BakingPowder_Layer");
    BakingPowder_Layer->setPosition(X * 464, Y * 426);
    BakingPowder_Layer->setScale(0, 0);
    BakingPowder_Layer->setOpacity(0);

    Mix_Layer = Add_Picture(this, "PA_Bowl_Flour_Ani_1.png", "Mix_Layer");
    Mix_Layer->setPosition(X * 376, Y * 423);
    Mix_Layer->setScale(X, Y);
    Mix_Layer->setVisible(false);

    Flour_Bag = Add_Picture(this, "PA_FlourBag.png", "Flour_Bag");
    Flour_Bag->setPosition(X * 393, Y * 843);
    Flour_Bag->setScale(X, Y);
    // The flour is the first step, so the bag alone starts at 255; the salt, the baking bowl and
    // the mixing hand start at 254.
    Flour_Bag->setOpacity(255);

    // The flour on the shovel sits in the middle of the full shovel's picture;
    // at rest the shovel shows its half-in-the-bag picture.
    Flour_Shovel = Add_Picture(this, "PA_Flaur_Showel.png", "Flour_Shovel");
    Flour_Shovel->setPosition(Shovel_Rest());
    Flour_Shovel->setScale(X, Y);
    Shovel_Flour = Add_Centred(Flour_Shovel, "PA_Spoon_Flour.png", "Shovel_Flour");
    Shovel_Flour->setVisible(false);
    // Has to follow Add_Centred: the flour is centred while the shovel still has its full picture,
    // and only then does the shovel change to the half one.
    Flour_Shovel->setTexture("PA_Flour_ShowelHalf.png");

    Baking_Bowl = Add_Picture(this, "PA_Baking_Bowl.png", "Baking_Bowl");
    Baking_Bowl->setPosition(Baking_Rest());
    Baking_Bowl->setScale(X, Y);
    Baking_Bowl->setOpacity(254);
    Baking_Powder = Add_Centred(Baking_Bowl, "PA_Baking_Baking_Powder.png", "Baking_Powder");
    Baking_Upper = Add_Centred(Baking_Bowl, "PA_Baking_Upper_Object.png", "Baking_Upper");
    Baking_Shadow = Add_Centred(Baking_Bowl, "PA_Baking_Shadow.png", "Baking_Shadow", -1);

    Salt_Pack = Add_Picture(this, "PA_Salt.png", "Salt_Pack");
    Salt_Pack->setPosition(Salt_Rest());
    Salt_Pack->setScale(X, Y);
    Salt_Pack->setOpacity(254);

    Pour_Particle = add(fw::ParticleSystem::create("pourFlour.plist"));
    Pour_Particle->setName("Pour_Particle");
    Pour_Particle->setPosition(X * 361, Y * 536);
    // Kept quiet until Salt_Step restarts it.
    Pour_Particle->stopSystem();

    // Waits right of the window until `Next_Tool` brings it.
    Mix_Hand = Add_Picture(this, "PA_Mixure_Hand_1.png", "Mix_Hand");
    Mix_Hand->setPosition(X * 1300, Y * 760);
    Mix_Hand->setScale(X * 0.8f, Y * 0.8f);
    Mix_Hand->setOpacity(254);

    Back_Button = Add_Back_Button({X * 66, Y * 947});

    hnd_CMP1->OneWayMove(Flour_Shovel->getPosition(), Bowl_Sprite->getPosition(), 0, 0.1f, 0.8f, -1);
    Watch_Hints(hnd_CMP1, Back_Button);

    if (isIphon5) Tall_Display_Fit(this, BG_Sprite);
    Build_Epilogue();
    return true;
}

// Every scoop as the first one is shown: from the shovel in the bag.
Hint Cake_Making::Next_Hint() const {
    const fw::Vec2 bowl = Bowl_Sprite->getPosition();
    // The bag holds the turn marker, but the drag starts at the shovel, as that is what moves.
    if (Ready(Flour_Bag, Flour_Shovel)) return Hint::Drag(Flour_Shovel->getPosition(), bowl);
    // At most one of these three is at 255 at a time, so the order of the list decides nothing.
    for (const fw::Sprite* tool : {Salt_Pack, Baking_Bowl, Mix_Hand})
        if (Ready(tool)) return Hint::Drag(tool->getPosition(), bowl);
    // Reached while a step's animation plays and the next tool is not open yet.
    return {};
}

// Depends on Selected_Tool alone, which stays set after the drag ends. That is why onTouchEnded
// can still ask for the tool once Is_Dragging is false.
fw::Node* Cake_Making::Carried() const {
    switch (Selected_Tool) {
        case Tool_Flour: return Flour_Shovel;
        case Tool_Salt: return Salt_Pack;
        case Tool_Baking: return Baking_Bowl;
        case Tool_Mix: return Mix_Hand;
        default: return nullptr;
    }
}

void Cake_Making::Pick(Tool tool) {
    Tap_Sound();
    hnd_CMP1->HideHand();
    Is_Dragging = true;
    // Must be set before Carried is called below, or the z-order would go to the previous tool, or
    // to a null pointer on the first pick.
    Selected_Tool = tool;
    if (tool != Tool_Mix) Carried()->setLocalZOrder(10);
    if (tool == Tool_Flour) {
        // The shovel comes out of the bag loaded. A miss and a finished scoop each bring back the
        // half picture and hide the flour again.
        Flour_Shovel->setTexture("PA_Flaur_Showel.png");
        Shovel_Flour->setVisible(true);
    }
}

bool Cake_Making::onTouchBegan(fw::Touch*, fw::Event*) {
    if (!Is_Dragging) {
        // The shovel's own opacity is not used as a marker, so the bag is passed along with it.
        // The else-if chain lets one touch pick up one tool at most.
        if (Can_Pick(Flour_Bag, Touch_Point, Flour_Shovel))
            Pick(Tool_Flour);
        else if (Can_Pick(Salt_Pack, Touch_Point))
            Pick(Tool_Salt);
        else if (Can_Pick(Baking_Bowl, Touch_Point))
            Pick(Tool_Baking);
        else if (Can_Pick(Mix_Hand, Touch_Point))
            Pick(Tool_Mix);
    }
    if (Touched(Back_Button, Touch_Point)) Press_Back_Button(Back_Button);
    return true;
}

void Cake_Making::onTouchMoved(fw::Touch*, fw::Event*) {
    if (Is_Dragging) Carried()->setPosition(Touch_Point);
}

void Cake_Making::onTouchEnded(fw::Touch*, fw::Event*) {
    if (!Is_Dragging) return;
    Is_Dragging = false;
    Hold_Touch(0.2f);

    // Measured before any step or Snap_Back starts to move the tool from where it was dropped.
    const bool hit = Dropped_On(Carried(), Bowl_Sprite);
    if (hit) Progress();
    switch (Selected_Tool) {
        case Tool_Flour:
            if (hit) {
                Flour_Step();
            } else {
                // The callback undoes what Pick showed. No opacity changes on a miss, so each tool
                // can be tried again.
                Snap_Back(Flour_Shovel, Shovel_Rest(), [this] {
                    Shovel_Flour->setVisible(false);
                    Flour_Shovel->setTexture("PA_Flour_ShowelHalf.png");
                });
            }
            break;
        case Tool_Salt:
            if (hit) Salt_Step(); else Snap_Back(Salt_Pack, Salt_Rest());
            break;
        case Tool_Baking:
            if (hit) Baking_Step(); else Snap_Back(Baking_Bowl, Baking_Rest());
            break;
        case Tool_Mix:
            if (hit) Mix_Step(); else Snap_Back(Mix_Hand, Mix_Rest());
            break;
        default: break;
    }
}

// One scoop: into the bowl, the heap shows (first scoop) and grows on the way back.
void Cake_Making::Flour_Step() {
    // The whole trip takes 0.2 + 0.1 + 0.2 = 0.5 s.
    Flour_Shovel->runAction(fw::sequence(
        fw::moveTo(0.2f, {POSX() * 290, POSY() * 549}),
        fw::call([this] {
            Play_Effect("ingredients_out.mp3");
            Shovel_Flour->setVisible(false);
            Flour_Layer->setVisible(true);
        }),
        fw::delay(0.1f), fw::moveTo(0.2f, Shovel_Rest()), fw::call([this] {
            Shovel_Flour->setVisible(false);
            // Adds to the current scale, so the heap goes 0.7, 0.8, 0.9, 1.0 over the three scoops
            // when the display factors are 1.
            Flour_Layer->setScale(Flour_Layer->getScaleX() + 0.1f * POS_AVG());
            Flour_Shovel->setTexture("PA_Flour_ShowelHalf.png");
        })));

    // Counted at the drop, not at the end of the animation, so the salt opens while the third
    // scoop is still on its way.
    ++Scoop_Count;
    if (Scoop_Count >= 3) {
        // Off 255, so the flour's turn is over; the salt takes over in the same call.
        Flour_Bag->setOpacity(253);
        Salt_Pack->setOpacity(255);
        hnd_CMP1->OneWayMove(Salt_Pack->getPosition(), Bowl_Sprite->getPosition(), 0, 0.1f, 0.8f, -1);
    }
}

void Cake_Making::Salt_Step() {
    // Closed before the animation starts. The baking bowl opens only in the last call, 0.5 + 0.5 +
    // 2.0 + 0.5 + 0.2 = 3.7 s later, so no tool can be used during the pour.
    Salt_Pack->setOpacity(254);
    Salt_Pack->runAction(fw::sequence(
        fw::moveTo(0.5f, {POSX() * 413, POSY() * 522}), fw::rotateTo(0.5f, -90),
        fw::call([this] { Pour_Particle->resetSystem(); }), fw::delay(2.0f),
        fw::call([this] { Pour_Particle->stopSystem(); }), fw::rotateTo(0.5f, 0), fw::moveTo(0.2f, Salt_Rest()),
        fw::call([this] {
            Baking_Bowl->setOpacity(255);
            hnd_CMP1->OneWayMove(Baking_Bowl->getPosition(), Bowl_Sprite->getPosition(), 0, 0.1f, 0.8f, -1);
        })));
    Salt_Layer->runAction(Grow_In(1.0f, 1.0f));
}

void Cake_Making::Baking_Step() {
    Baking_Bowl->setOpacity(254);
    // The bowl is tilted after 1.0 s and starts to straighten at 2.5 s. It is back at 3.2 s, and
    // Next_Tool follows at 4.2 s.
    Baking_Bowl->runAction(fw::sequence(
        fw::moveTo(0.5f, {POSX() * 305, POSY() * 588}), fw::rotateTo(0.5f, 45),
        fw::call([] { Play_Effect("add_powder.mp3"); }), fw::delay(1.5f),
        fw::rotateTo(0.5f, 0), fw::moveTo(0.2f, Baking_Rest()), fw::delay(1.0f), fw::call([this] { Next_Tool(); })));
    BakingPowder_Layer->runAction(Grow_In(1.5f, 1.0f));
    // Runs beside the bowl's sequence: the powder begins to vanish at 1.5 s and is gone at 2.5 s,
    // just as the bowl starts to straighten. Adjust both if the tilt time changes.
    Baking_Powder->runAction(fw::sequence(fw::delay(1.5f), fw::spawn(fw::scaleTo(1.0f, 0), fw::fadeTo(1.0f, 0))));
}

void Cake_Making::Next_Tool() {
    // Plain units: all four end outside the window.
    Salt_Pack->runAction(fw::moveBy(2.0f, {1000, 0}));
    Flour_Bag->runAction(fw::moveBy(2.0f, {1000, 0}));
    Flour_Shovel->runAction(fw::moveBy(2.0f, {1000, 0}));
    // Goes left, the side it rests on, while the others leave to the right.
    Baking_Bowl->runAction(fw::moveBy(2.0f, {-1000, 0}));

    // Waits the 2 s the old tools need to leave, then arrives 1 s later and only then can be
    // picked.
    Mix_Hand->runAction(fw::sequence(fw::delay(2.0f), fw::moveTo(1.0f, Mix_Rest()),
                                     fw::call([this] { Mix_Hand->setOpacity(255); })));
    // Uses Mix_Rest rather than the hand's own position, which is still outside the window at this
    // moment.
    hnd_CMP1->OneWayMove(Mix_Rest(), Bowl_Sprite->getPosition(), 0, 3, 0.8f, -1);
}

void Cake_Making::Mix_Step() {
    Loops.Play("Dry Fruit Crush pour in glass.mp3");
    Mix_Hand->setTexture("PA_Mixure_Hand_2.png");
    Mix_Animation();
    // Keeps the hand from being picked up again while it stirs.
    Mix_Hand->setOpacity(254);

    const float X = POSX(), Y = POSY();
    // One round of three moves takes 1.5 s, so four rounds stir for 6 s. Sliding back and out adds
    // 1 s before NextScen.
    Mix_Hand->runAction(fw::sequence(
        fw::repeat(fw::sequence(fw::moveTo(0.5f, {X * 380, Y * 406}), fw::moveTo(0.5f, {X * 335, Y * 571}),
                                fw::moveTo(0.5f, {X * 489, Y * 621})),
                   4),
        fw::call([this] {
            Mix_Hand->setTexture("PA_Mixure_Hand_1.png");
            fw::audio().stopAllEffects();
        }),
        fw::moveTo(0.5f, Mix_Rest()), fw::moveTo(0.5f, {X * 1300, Y * 760}), fw::call([this] { NextScen(); })));
}

void Cake_Making::Mix_Animation() {
    // The three separate heaps give way to one mixed picture. Mix_Layer has held the first frame
    // since init, so the bowl is not empty at the change.
    Salt_Layer->setVisible(false);
    Flour_Layer->setVisible(false);
    BakingPowder_Layer->setVisible(false);
    Mix_Layer->setVisible(true);
    Turn_Mixture(Mix_Layer,
                 {"PA_Bowl_Flour_Ani_1.png", "PA_Bowl_Flour_Ani_2.png", "PA_Bowl_Flour_Ani_3.png",
                  "PA_Bowl_Flour_Ani_4.png"},
                 3);
}

void Cake_Making::onExit() {
    // The stage can be left during the stirring, before Mix_Step's sequence reaches
    // stopAllEffects; without this the loop could play on into the next scene.
    Loops.Stop();
    Scene_Base::onExit();
}

}  // namespace frostwick
