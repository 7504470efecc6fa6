/*
 * Runs a stage in which items are dragged into a bowl in a fixed order: sugar, vanilla, six pieces
 * of butter, three eggs, milk, blender, sprinkles and spoon. A touch chooses the tool through
 * Pick, moves whatever Carried returns, and on release goes to Accept_Drop or Snap_Back_Tool. The
 * step methods play timed sequences whose callbacks unlock or bring in what comes next, so the
 * order lives in those callbacks and not in a stage counter. Opacity doubles as state, 255 for a
 * tool that may be picked and 254 for one that is locked, while the eggs rely on visibility
 * instead.
 */
#include "game/stages/Process_2.h"

#include <string>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/stages/Bowl_Fill_View.h"

namespace frostwick {

namespace {

// Rest places of the tools (design frame); the milk bottle, blender, sprinkle
// bowl and spoon rest there once they have slid in.
fw::Vec2 Sugar_Rest() { return {POSX() * 668, POSY() * 743}; }
fw::Vec2 Vanilla_Rest() { return {POSX() * 134, POSY() * 759}; }
fw::Vec2 Plate_Rest() { return {POSX() * 391, POSY() * 827}; }
fw::Vec2 Milk_Rest() { return {POSX() * 676, POSY() * 791}; }
fw::Vec2 Blender_Rest() { return {POSX() * 626, POSY() * 832}; }
fw::Vec2 Sprinkle_Rest() { return {POSX() * 391, POSY() * 827}; }
fw::Vec2 Spoon_Rest() { return {POSX() * 649, POSY() * 772}; }

// The eggs are carried 20 units below the finger.
fw::Vec2 Egg_Under(fw::Vec2 finger) { return {finger.x, finger.y - POSY() * 20}; }

// Picture n is the plate with n - 1 pieces gone: 1 is the full plate, 7 the plate once the sixth
// piece has been lifted.
std::string Butter_Plate_Picture(int n) { return fw::format("PA_Butter_Plate_%d.png", n); }

// A sprite at `pos` with scale (POSX, POSY) and an opacity.
fw::Sprite* Place(fw::Sprite* s, fw::Vec2 pos, int opacity = 255) {
    s->setPosition(pos);
    s->setScale(POSX(), POSY());
    s->setOpacity(opacity);
    return s;
}

// Slides a tool to its place and makes it ready.
void Slide_In(fw::Sprite* tool, fw::Vec2 to) {
    tool->runAction(fw::moveTo(0.5f, to));
    tool->setOpacity(255);
}

}  // namespace

std::shared_ptr<fw::Scene> Process_2::Next_Scene() { return Bowl_Fill_View::createScene(); }

// Frames swapped in later by setTexture or built from a number belong here too. The numbered
// ranges must match the code that forms the names: the plate needs 1 to 7 because the last piece
// is lifted at Butter_Count 5 and asks for picture 5 + 2.
Pictures Process_2::Scene_Pictures() {
    return Join({Stage_Pictures(),
                 {"Process_1BG.png", "PA_Bowl.png", "PA_Bowl_Flour_Ani_4.png", "PA_Sugar_Bowl.png", "PA_Vanilla_Bowl.png",
                  "PA_Bowl_Butter.png", "PA_Bowl_Egg.png", "PA_Bowl_milk.png", "fx_drop.png", "PA_Vanilla_Extract_1.png",
                  "PA_Vanilla_Extract_2.png", "PA_Sugar.png", "PA_Egg.png", "PA_Egg_Shadow.png", "PA_MIlk_Bottle.png",
                  "PA_Blender.png", "PA_Sprinkle_Bowl.png", "PA_Sprinkle_Shadow.png", "PA_Spoon.png", "PA_Spoon_Use.png"},
                 Numbered("PA_Butter_Plate_%d.png", 1, 7), Numbered("PA_Bowe_mixe_Blender_%d.png", 1, 4),
                 Numbered("PA_mix_Star_%d.png", 1, 5), Numbered("PA_Egg_Animation_%d.png", 1, 5),
                 Numbered("PA_Milk_Animation_%d.png", 1, 2), Numbered("PA_Blender_Animation_%d.png", 1, 4),
                 Numbered("PA_Star_%d.png", 1, 6)});
}
Pictures Process_2::Next_Pictures() { return Join({Bowl_Fill_View::Scene_Pictures(), Level_Pictures()}); }

bool Process_2::init() {
    if (!fw::Layer::init()) return false;
    const float X = POSX(), Y = POSY();
    fw::Size win = fw::director().getWinSize();

    Add_Guidance(hnd_CMP2, "hnd_CMP2");

    BG_Sprite = Place(Add_Picture(this, "Process_1BG.png", "BG_Sprite"), {win.width / 2, win.height / 2});
    Bowl_Sprite = Place(Add_Picture(this, "PA_Bowl.png", "Bowl_Sprite"), {X * 390, Y * 417});
    // The contents of the bowl are added from the flour up to the finished mixture, so with equal
    // z-order the later ones cover the earlier ones. Moving one of these blocks changes what hides
    // what.
    Flour_Layer = Place(Add_Picture(this, "PA_Bowl_Flour_Ani_4.png", "Flour_Layer"), {X * 376, Y * 423});

    Sugar_Layer = Add_Picture(this, "PA_Sugar_Bowl.png", "Sugar_Layer");
    Sugar_Layer->setPosition(X * 330, Y * 506);
    // Zero scale and zero opacity keep the sugar out of sight until Sugar_Step runs Grow_In on it;
    // the vanilla and milk layers below start the same way for their own steps.
    Sugar_Layer->setScale(0, 0);
    Sugar_Layer->setOpacity(0);

    Vanilla_Layer = Add_Picture(this, "PA_Vanilla_Bowl.png", "Vanilla_Layer");
    Vanilla_Layer->setPosition(X * 356, Y * 339);
    Vanilla_Layer->setScale(0, 0);
    Vanilla_Layer->setOpacity(0);

    const fw::Vec2 butter[6] = {{X * 422, Y * 526}, {X * 398, Y * 459}, {X * 450, Y * 390},
                                {X * 509, Y * 452}, {X * 500, Y * 518}, {X * 436, Y * 473}};
    // The places are kept because Butter_Step flies the loose piece to the same spot where the
    // hidden layer of that index sits, so the swap between the two does not jump.
    for (int i = 0; i < 6; ++i) Butter_Pos[i] = butter[i];
    for (int i = 0; i < 6; ++i)
        Butter_Layer[i] =
            Place(Add_Picture(this, "PA_Bowl_Butter.png", Indexed("Butter_Layer", i)), Butter_Pos[i], 0);

    // Full opacity, but unseen through its scale 0 until the first egg.
    Egg_Layer = Add_Picture(this, "PA_Bowl_Egg.png", "Egg_Layer");
    Egg_Layer->setPosition(X * 386, Y * 429);
    Egg_Layer->setScale(0, 0);

    Milk_Layer = Add_Picture(this, "PA_Bowl_milk.png", "Milk_Layer");
    Milk_Layer->setPosition(X * 376, Y * 423);
    Milk_Layer->setScale(0, 0);
    Milk_Layer->setOpacity(0);

    // The two mixtures are placed at full size and are merely transparent, so the mixing steps can
    // show them by opacity alone.
    Batter_Sprite = Place(Add_Picture(this, "PA_Bowe_mixe_Blender_1.png", "Batter_Sprite"), {X * 376, Y * 423}, 0);
    Mix_Star_Sprite = Place(Add_Picture(this, "PA_mix_Star_1.png", "Mix_Star_Sprite"), {X * 376, Y * 423}, 0);

    // On screen from the start but locked; Vanilla_Step sets it to 255 when the bottle is back.
    Butter_Plate = Place(Add_Picture(this, Butter_Plate_Picture(1), "Butter_Plate"), Plate_Rest(), 254);

    Vanilla_Drops = add(fw::ParticleSystem::create("fallvanilla.plist"));
    Vanilla_Drops->setName("Vanilla_Drops");
    Vanilla_Drops->setPosition(X * 334, Y * 537);
    // Emission is held back until Vanilla_Step calls resetSystem with the bottle tilted.
    Vanilla_Drops->stopSystem();

    Vanilla_Bottle = Place(Add_Picture(this, "PA_Vanilla_Extract_1.png", "Vanilla_Bottle"), Vanilla_Rest(), 254);
    // The one tool that is both ready and on screen when the stage opens, which makes sugar the
    // first step.
    Sugar_Pack = Place(Add_Picture(this, "PA_Sugar.png", "Sugar_Pack"), Sugar_Rest(), 255);
    // The starting place does not matter, as the piece is transparent and onTouchBegan moves it
    // under the finger before showing it.
    Butter_Piece = Place(Add_Picture(this, "PA_Bowl_Butter.png", "Butter_Piece"), Sugar_Rest(), 0);

    const fw::Vec2 eggs[3] = {{X * 366, Y * 872}, {X * 279, Y * 810}, {X * 432, Y * 801}};
    for (int i = 0; i < 3; ++i) {
        // The home is stored apart from the sprite's position, since Next_Tool slides the egg to
        // it and Snap_Back_Tool returns a missed egg there.
        Egg_Pos[i] = eggs[i];
        // 1000 plain units left of home, off screen until `Next_Tool`.
        Egg_Sprite[i] = Place(Add_Picture(this, "PA_Egg.png", Indexed("Egg_Sprite", i)),
                              {Egg_Pos[i].x - 1000, Egg_Pos[i].y});
        // As a child of the egg, the shadow slides in and disappears together with it.
        Egg_Shadow[i] = Add_Picture(Egg_Sprite[i], "PA_Egg_Shadow.png", Indexed("Egg_Shadow", i), -1);
        Egg_Shadow[i]->setPosition(Egg_Sprite[i]->getContentSize().width / 2, 20);
    }

    // One cracking sprite serves all three eggs in turn, so its picture, place and opacity are set
    // again at each pick.
    Egg_Crack = Place(Add_Picture(this, "PA_Egg_Animation_1.png", "Egg_Crack"), Sugar_Rest(), 0);

    Milk_Pour = Place(Add_Picture(this, "PA_Milk_Animation_1.png", "Milk_Pour", 20), {X * 408, Y * 520});
    Milk_Pour->setVisible(false);
    // The two frames alternate from the start, even while hidden; Milk_Step only switches the
    // visibility. Its z-order of 20 keeps the stream above the bottle, which Pick raises to 10.
    Milk_Pour->runAction(fw::repeatForever(fw::animate({"PA_Milk_Animation_1.png", "PA_Milk_Animation_2.png"}, 0.1f)));

    // Ready from the start, but off screen until the eggs are done.
    Milk_Bottle = Place(Add_Picture(this, "PA_MIlk_Bottle.png", "Milk_Bottle"), {X * 1300, Y * 791}, 255);

    // The blender, sprinkle bowl and spoon wait off the right edge at 254, and Slide_In later both
    // moves them and unlocks them.
    Blender_Sprite = Place(Add_Picture(this, "PA_Blender.png", "Blender_Sprite"), {X * 1300, Y * 832}, 254);
    Blender_Blade = Add_Picture(Blender_Sprite, "PA_Blender_Animation_1.png", "Blender_Blade", -1);
    Blender_Blade->setPosition(Blender_Sprite->getContentSize().width / 2, Blender_Sprite->getContentSize().height / 2);

    Sprinkle_Bowl = Place(Add_Picture(this, "PA_Sprinkle_Bowl.png", "Sprinkle_Bowl"), {X * 1300, Y * 827}, 254);
    Sprinkle_Shadow = Add_Picture(Sprinkle_Bowl, "PA_Sprinkle_Shadow.png", "Sprinkle_Shadow", -1);
    Sprinkle_Shadow->setPosition(Sprinkle_Bowl->getContentSize().width / 2, 20);

    Spoon_Sprite = Place(Add_Picture(this, "PA_Spoon.png", "Spoon_Sprite"), {X * 1300, Y * 772}, 254);
    // Place has just set the full scale, so the smaller one has to come after it.
    Spoon_Sprite->setScale(X * 0.8f, Y * 0.8f);

    Back_Button = Add_Back_Button({X * 66, Y * 947});

    hnd_CMP2->OneWayMove(Sugar_Pack->getPosition(), Bowl_Sprite->getPosition(), 0, 0.1f, 0.8f, -1);
    Watch_Hints(hnd_CMP2, Back_Button);

    if (isIphon5) Tall_Display_Fit(this, BG_Sprite);
    Build_Epilogue();
    return true;
}

// In the order the picks are tried, so the hand shows the tool a touch there takes.
Hint Process_2::Next_Hint() const {
    const fw::Vec2 bowl = Bowl_Sprite->getPosition();
    for (const fw::Sprite* tool : {Sugar_Pack, Vanilla_Bottle, Butter_Plate, Milk_Bottle, Blender_Sprite,
                                   Sprinkle_Bowl, Spoon_Sprite}) {
        // The plate is back at 255 after the sixth piece and is still on screen while it slides
        // away, so opacity alone would make the hand point at an empty plate.
        if (tool == Butter_Plate && Butter_Count > 5) continue;
        // The screen test matters for the milk bottle, which is at 255 from the start but stays
        // outside until the third egg.
        if (Ready(tool) && On_Screen(tool)) return Hint::Drag(tool->getPosition(), bowl);
    }
    for (int i = 2; i >= 0; --i) {
        const fw::Sprite* egg = Egg_Sprite[i];
        // Eggs keep opacity 255 throughout, so an egg counts as available when it is visible, at
        // rest and on screen, and the cracking sprite has finished with the one before.
        if (egg->isVisible() && egg->getNumberOfRunningActions() == 0 && On_Screen(egg) &&
            Egg_Crack->getNumberOfRunningActions() == 0)
            return Hint::Drag(egg->getPosition(), bowl);
    }
    return {};
}

// For butter and eggs this is the loose piece or the cracking egg, not the plate or the egg that
// was touched. The result is null when no tool was chosen, so callers check Is_Dragging first;
// Pick sets both together.
fw::Node* Process_2::Carried() const {
    switch (Selected_Tool) {
        case Tool_Sugar: return Sugar_Pack;
        case Tool_Vanilla: return Vanilla_Bottle;
        case Tool_Butter: return Butter_Piece;
        case Tool_Egg: return Egg_Crack;
        case Tool_Milk: return Milk_Bottle;
        case Tool_Blender: return Blender_Sprite;
        case Tool_Sprinkle: return Sprinkle_Bowl;
        case Tool_Spoon: return Spoon_Sprite;
        default: return nullptr;
    }
}

// Takes the sprite to raise separately from the tool, because for butter and eggs the touched
// sprite is not the one that travels. The z-order of 10 lifts it over the bowl and its contents.
void Process_2::Pick(Tool tool, fw::Node* raise) {
    Tap_Sound();
    hnd_CMP2->HideHand();
    Is_Dragging = true;
    Selected_Tool = tool;
    raise->setLocalZOrder(10);
}

bool Process_2::onTouchBegan(fw::Touch*, fw::Event*) {
    // While something is carried, a second touch must not replace Selected_Tool, or the first item
    // would be left where it is.
    if (!Is_Dragging) {
        if (Can_Pick(Sugar_Pack, Touch_Point)) {
            Pick(Tool_Sugar, Sugar_Pack);
        } else if (Can_Pick(Vanilla_Bottle, Touch_Point)) {
            Pick(Tool_Vanilla, Vanilla_Bottle);
        } else if (Can_Pick(Butter_Plate, Touch_Point) && Butter_Count <= 5) {
            // One piece fewer on the plate while it is carried.
            Butter_Plate->setTexture(Butter_Plate_Picture(Butter_Count + 2));
            // The piece is the sprite that travels; it is moved under the finger before it turns
            // opaque, so it does not flash at its old place.
            Pick(Tool_Butter, Butter_Piece);
            Butter_Piece->setPosition(Touch_Point);
            Butter_Piece->setOpacity(255);
        } else if (Can_Pick(Milk_Bottle, Touch_Point)) {
            Pick(Tool_Milk, Milk_Bottle);
        } else if (Can_Pick(Blender_Sprite, Touch_Point)) {
            Pick(Tool_Blender, Blender_Sprite);
        } else if (Can_Pick(Sprinkle_Bowl, Touch_Point)) {
            Pick(Tool_Sprinkle, Sprinkle_Bowl);
            // The shadow belongs to a bowl standing on the table. It returns only if the bowl
            // snaps back; an accepted bowl pours without it.
            Sprinkle_Shadow->setVisible(false);
        } else if (Can_Pick(Spoon_Sprite, Touch_Point)) {
            Pick(Tool_Spoon, Spoon_Sprite);
        } else {
            // Where eggs overlap, the higher index wins.
            for (int i = 2; i >= 0; --i) {
                // A busy cracking sprite blocks the next egg, since both would need the same
                // sprite.
                if (!Touched(Egg_Sprite[i], Touch_Point) || !Egg_Sprite[i]->isVisible() ||
                    Egg_Crack->getNumberOfRunningActions() != 0)
                    continue;
                // Remembered so that a miss can send the cracking sprite to this egg's home and
                // show the same egg again.
                Egg_Index = i;
                Egg_Sprite[i]->setVisible(false);
                Pick(Tool_Egg, Egg_Crack);
                // The previous egg left this sprite on its last frame, so it starts over from the
                // whole egg.
                Egg_Crack->setTexture("PA_Egg_Animation_1.png");
                Egg_Crack->setPosition(Egg_Under(Touch_Point));
                Egg_Crack->setOpacity(255);
                break;
            }
        }
    }
    if (Touched(Back_Button, Touch_Point)) Press_Back_Button(Back_Button);
    // Returning true claims the touch, which is what lets the move and end handlers receive it.
    return true;
}

void Process_2::onTouchMoved(fw::Touch*, fw::Event*) {
    if (!Is_Dragging) return;
    // The egg is held at the same offset used when it was picked, so it does not jump on the first
    // move.
    Carried()->setPosition(Selected_Tool == Tool_Egg ? Egg_Under(Touch_Point) : Touch_Point);
}

void Process_2::onTouchEnded(fw::Touch*, fw::Event*) {
    if (!Is_Dragging) return;
    // Only the flag is cleared. Selected_Tool must keep its value, because Carried, Accept_Drop
    // and Snap_Back_Tool below still read it.
    Is_Dragging = false;
    Hold_Touch(0.2f);

    if (Dropped_On(Carried(), Bowl_Sprite)) {
        Progress();
        Accept_Drop();
    } else {
        Snap_Back_Tool();
    }
}

void Process_2::Accept_Drop() {
    switch (Selected_Tool) {
        case Tool_Sugar: Sugar_Step(); break;
        case Tool_Vanilla: Vanilla_Step(); break;
        case Tool_Butter: Butter_Step(); break;
        case Tool_Egg: Egg_Step(); break;
        case Tool_Milk: Milk_Step(); break;
        case Tool_Blender: Blender_Step(); break;
        case Tool_Sprinkle: Sprinkle_Step(); break;
        case Tool_Spoon: Spoon_Step(); break;
        default: break;
    }
}

// Undoes a pick that missed the bowl. Tools that travel themselves just go home; butter, egg and
// sprinkle bowl also need a callback to reverse what onTouchBegan changed. No count is touched, as
// counts change only for accepted drops.
void Process_2::Snap_Back_Tool() {
    switch (Selected_Tool) {
        case Tool_Sugar: Snap_Back(Sugar_Pack, Sugar_Rest()); break;
        case Tool_Vanilla: Snap_Back(Vanilla_Bottle, Vanilla_Rest()); break;
        case Tool_Butter:
            // The piece goes back onto the plate.
            Snap_Back(Butter_Piece, Plate_Rest(), [this] {
                Butter_Piece->setOpacity(0);
                // With two pieces already in the bowl, the plate showed picture 4 during the drag
                // and goes back to picture 3.
                Butter_Plate->setTexture(Butter_Plate_Picture(Butter_Count + 1));
            });
            break;
        case Tool_Egg:
            // Back to the home of the egg that was taken.
            Snap_Back(Egg_Crack, Egg_Pos[Egg_Index], [this] {
                Egg_Crack->setOpacity(0);
                Egg_Sprite[Egg_Index]->setVisible(true);
            });
            break;
        case Tool_Milk: Snap_Back(Milk_Bottle, Milk_Rest()); break;
        case Tool_Blender: Snap_Back(Blender_Sprite, Blender_Rest()); break;
        case Tool_Sprinkle:
            Snap_Back(Sprinkle_Bowl, Sprinkle_Rest(), [this] { Sprinkle_Shadow->setVisible(true); });
            break;
        case Tool_Spoon: Snap_Back(Spoon_Sprite, Spoon_Rest()); break;
        default: break;
    }
}

void Process_2::Sugar_Step() {
    // Locked for good: the pack is not needed again, and Next_Tool later slides it away.
    Sugar_Pack->setOpacity(254);
    // Ends a little above where it started and stays there until `Next_Tool`.
    Sugar_Pack->runAction(fw::sequence(
        fw::moveTo(0.5f, {POSX() * 467, POSY() * 539}), fw::rotateTo(0.5f, -90),
        fw::call([] { Play_Effect("add_powder.mp3"); }), fw::delay(2.0f), fw::rotateTo(0.5f, 0),
        fw::moveTo(0.2f, {POSX() * 671, POSY() * 769}), fw::call([this] {
            // Unlocking comes last in the sequence, 3.7 s after the drop, so the vanilla cannot be
            // picked while the sugar is still pouring.
            Vanilla_Bottle->setOpacity(255);
            hnd_CMP2->OneWayMove(Vanilla_Bottle->getPosition(), Bowl_Sprite->getPosition(), 0, 0.1f, 0.8f, -1);
        })));
    // The numbers follow the sequence above: 1 s for the move and tilt, then 2 s of pouring.
    // Retiming one means retiming the other.
    Sugar_Layer->runAction(Grow_In(1.0f, 2.0f));
}

void Process_2::Vanilla_Step() {
    // Locks the bottle for the rest of the stage; it returns to its place only to wait for
    // Next_Tool.
    Vanilla_Bottle->setOpacity(254);
    Vanilla_Bottle->runAction(fw::sequence(
        fw::moveTo(0.5f, {POSX() * 255, POSY() * 536}),
        fw::call([this] { Vanilla_Bottle->setTexture("PA_Vanilla_Extract_2.png"); }), fw::rotateTo(0.5f, 90),
        fw::call([this] {
            Play_Effect("drop_oil.mp3");
            Vanilla_Drops->resetSystem();
        }),
        fw::delay(2.0f), fw::call([this] { Vanilla_Drops->stopSystem(); }), fw::rotateTo(0.5f, 0),
        fw::moveTo(0.2f, Vanilla_Rest()), fw::call([this] {
            // Back to the first picture only once the bottle is upright and home, and then the
            // butter is unlocked.
            Vanilla_Bottle->setTexture("PA_Vanilla_Extract_1.png");
            Butter_Plate->setOpacity(255);
            hnd_CMP2->OneWayMove(Butter_Plate->getPosition(), Bowl_Sprite->getPosition(), 0, 0.1f, 0.8f, -1);
        })));
    Vanilla_Layer->runAction(Grow_In(1.0f, 1.0f));
}

void Process_2::Butter_Step() {
    // Locked while the piece flies; the piece lands on place n of the bowl.
    Butter_Plate->setOpacity(254);
    // The place is captured as n because the count goes up only on landing. If the drop missed,
    // the same place would still be free for the next try.
    const int n = Butter_Count;
    // The landing call hides the loose piece and shows the fixed one in the same moment, then
    // raises the count. Next_Tool has to run after it, since it decides by the new count.
    Butter_Piece->runAction(fw::sequence(fw::moveTo(0.5f, Butter_Pos[n]), fw::call([this, n] {
                                             Play_Effect("add batter.mp3");
                                             Butter_Piece->setOpacity(0);
                                             Butter_Layer[n]->setOpacity(255);
                                             Butter_Count = n + 1;
                                             Butter_Plate->setOpacity(255);
                                         }),
                                         fw::call([this] { Next_Tool(); })));
}

// Runs after each landed piece and does nothing until the count reaches 6. Then it clears the
// first three tools away and brings in the eggs.
void Process_2::Next_Tool() {
    if (Butter_Count <= 5) return;
    Sugar_Pack->runAction(fw::moveBy(2.0f, {1000, 0}));
    Vanilla_Bottle->runAction(fw::moveBy(2.0f, {-1000, 0}));
    Butter_Plate->runAction(fw::moveBy(2.0f, {1000, 0}));
    // The eggs wait out the 2 s in which the old tools leave, then take 2 s to reach their homes,
    // arriving 4 s after the last piece landed.
    for (int i = 0; i < 3; ++i)
        Egg_Sprite[i]->runAction(fw::sequence(fw::delay(2.0f), fw::moveTo(2.0f, Egg_Pos[i])));
    Hold_Touch(3.0f);
    // The hand starts from a point amid the three egg homes, as the eggs may be taken in any
    // order.
    hnd_CMP2->OneWayMove({POSX() * 355, POSY() * 828}, Bowl_Sprite->getPosition(), 0, 3, 0.8f, -1);
}

void Process_2::Egg_Step() {
    // Counted before the animation starts, because Egg_Animation chooses the size of the egg layer
    // by this number. A missed egg does not get here and is not counted.
    ++Egg_Count;
    Egg_Crack->runAction(fw::sequence(fw::moveTo(0.5f, {POSX() * 387, POSY() * 553}),
                                      fw::call([] { Play_Effect("crack egg.mp3"); }),
                                      fw::call([this] { Egg_Animation(); })));
}

void Process_2::Egg_Animation() {
    // The pause and the slide off to the right are part of the lock: while they run, onTouchBegan
    // and Next_Hint offer no further egg.
    Egg_Crack->runAction(fw::sequence(fw::animate({"PA_Egg_Animation_1.png", "PA_Egg_Animation_2.png",
                                                   "PA_Egg_Animation_3.png", "PA_Egg_Animation_4.png",
                                                   "PA_Egg_Animation_5.png"},
                                                  0.1f),
                                      fw::delay(0.5f), fw::moveTo(1.0f, {POSX() * 1300, POSY() * 553})));
    const float avg = POS_AVG();
    switch (Egg_Count) {
        // The egg layer grows to 0.3, 0.6 and then the full average scale, so its size follows the
        // number of eggs and not which egg was used.
        case 1: Egg_Layer->runAction(fw::scaleTo(0.4f, avg * 0.3f)); break;
        case 2: Egg_Layer->runAction(fw::scaleTo(0.4f, avg * 0.6f)); break;
        case 3:
            Egg_Layer->runAction(fw::scaleTo(0.4f, avg));
            // The bottle is already unlocked, so bringing it on screen is all that the third egg
            // has to do.
            Milk_Bottle->runAction(fw::sequence(fw::delay(1.0f), fw::moveTo(1.0f, Milk_Rest())));
            hnd_CMP2->OneWayMove(Milk_Rest(), Bowl_Sprite->getPosition(), 0, 2, 0.8f, -1);
            break;
        default: break;
    }
}

void Process_2::Milk_Step() {
    Milk_Bottle->setOpacity(254);
    // The bottle goes home first and then leaves to the right; the blender comes in only after
    // that, so the two do not share the space on the right.
    Milk_Bottle->runAction(fw::sequence(
        fw::moveTo(0.5f, {POSX() * 555, POSY() * 670}), fw::rotateTo(0.5f, -90), fw::call([this] {
            Milk_Pour->setVisible(true);
            Play_Effect("Pour water.mp3");
        }),
        fw::delay(2.4f), fw::call([this] { Milk_Pour->setVisible(false); }), fw::rotateTo(0.5f, 0),
        fw::moveTo(0.2f, Milk_Rest()), fw::moveTo(0.2f, {POSX() * 1300, POSY() * 791}),
        // No hand for the blender.
        fw::call([this] { Slide_In(Blender_Sprite, Blender_Rest()); })));
    // Matches the sequence above: 1 s of moving and tilting, then the 2.4 s during which the
    // stream is visible.
    Milk_Layer->runAction(Grow_In(1.0f, 2.4f));
}

void Process_2::Blender_Step() {
    Loops.Play("Mixer run.mp3");
    Mix_Animation();
    Blender_Sprite->setOpacity(254);
    const float X = POSX(), Y = POSY();
    // Three moves of 0.5 s, four times over, give 6 s of mixing. The sound is stopped at the end
    // of that, before the blender goes back, and the sprinkle bowl follows 2 s later.
    Blender_Sprite->runAction(fw::sequence(
        fw::repeat(fw::sequence(fw::moveTo(0.5f, {X * 605, Y * 652}), fw::moveTo(0.5f, {X * 549, Y * 455}),
                                fw::moveTo(0.5f, {X * 381, Y * 676})),
                   4),
        fw::call([] { fw::audio().stopAllEffects(); }), fw::moveTo(0.5f, Blender_Rest()), fw::delay(1.0f),
        fw::moveTo(0.5f, {X * 1300, Y * 760}), fw::call([this] {
            Slide_In(Sprinkle_Bowl, Sprinkle_Rest());
            hnd_CMP2->OneWayMove(Sprinkle_Rest(), Bowl_Sprite->getPosition(), 0, 0.1f, 0.8f, -1);
        })));
}

void Process_2::Mix_Animation() {
    // The separate ingredients are replaced by one batter sprite in the same call, so the bowl is
    // not seen empty between them.
    for (fw::Node* n : {Flour_Layer, Sugar_Layer, Vanilla_Layer, Egg_Layer, Milk_Layer}) n->setVisible(false);
    for (int i = 0; i < 6; ++i) Butter_Layer[i]->setVisible(false);
    Batter_Sprite->setOpacity(255);
    Turn_Mixture(Batter_Sprite,
                 {"PA_Bowe_mixe_Blender_1.png", "PA_Bowe_mixe_Blender_2.png", "PA_Bowe_mixe_Blender_3.png",
                  "PA_Bowe_mixe_Blender_4.png"},
                 3);
    Blender_Blade->runAction(
        fw::animate({"PA_Blender_Animation_2.png", "PA_Blender_Animation_3.png", "PA_Blender_Animation_4.png"}, 2.0f));
}

// The 4 s wait after the tilt has to outlast Sparkel_Put, whose stars and fade take 3.1 s. The
// bowl then leaves to the left, and the spoon is brought in a second later.
void Process_2::Sprinkle_Step() {
    Sprinkle_Bowl->setOpacity(254);
    Sprinkle_Bowl->runAction(fw::sequence(
        fw::moveTo(0.5f, {POSX() * 581, POSY() * 721}), fw::rotateTo(0.5f, -45), fw::call([this] { Sparkel_Put(); }),
        fw::delay(4.0f), fw::rotateTo(0.5f, 0), fw::moveTo(0.2f, Sprinkle_Rest()), fw::delay(1.0f),
        fw::moveTo(1.0f, {POSX() * -500, POSY() * 827}), fw::delay(1.0f), fw::call([this] {
            Slide_In(Spoon_Sprite, Spoon_Rest());
            hnd_CMP2->OneWayMove(Spoon_Rest(), Bowl_Sprite->getPosition(), 0, 0.1f, 0.8f, -1);
        })));
}

void Process_2::Sparkel_Put() {
    Play_Effect("7reset.mp3");
    // Twenty stars, 0.1 s apart, pictures 1 to 6 in turn; each jumps into the bowl and goes.
    float d = 0.1f;
    int p = 1;
    for (int i = 0; i < 20; ++i) {
        // Each star removes itself after its jump, so none are left in the layer. Stars 1, 7, 13
        // and 19 use picture 1, and the twentieth uses picture 2.
        fw::Sprite* star = add(fw::Sprite::create(fw::format("PA_Star_%d.png", p)), 10);
        star->setName("Star");
        star->setPosition(POSX() * 492, POSY() * 685);
        star->setScale(1);
        star->runAction(
            fw::sequence(fw::delay(d), fw::jumpTo(0.5f, {POSX() * 383, POSY() * 461}, 5, 1), fw::removeSelf()));
        // Starting at 0.1, the delay reaches 2.1 after the loop, so the last star sets off at 2.0
        // s and lands at 2.5 s, while the fade below lasts 3.1 s.
        d += 0.1f;
        if (++p > 6) p = 1;
    }
    // The sprinkled batter fades in over the plain one, which goes when it is complete.
    Mix_Star_Sprite->runAction(fw::fadeTo(d + 1, 255));
    // The plain batter stays opaque under the fade and is dropped at once at the end; fading both
    // together would let the bowl show through.
    Batter_Sprite->runAction(fw::sequence(fw::delay(d + 1), fw::fadeTo(0, 0)));
}

void Process_2::Spoon_Step() {
    Loops.Play("Dry Fruit Crush pour in glass.mp3");
    Mix_StarAnimation();
    Spoon_Sprite->setTexture("PA_Spoon_Use.png");
    Spoon_Sprite->setOpacity(254);
    const float X = POSX(), Y = POSY();
    // Four rounds of four 0.5 s moves make 8 s of stirring. The spoon then returns, pauses and
    // leaves, and the next stage is opened 10 s after the drop.
    Spoon_Sprite->runAction(fw::sequence(
        fw::repeat(fw::sequence(fw::moveTo(0.5f, {X * 578, Y * 519}), fw::moveTo(0.5f, {X * 410, Y * 406}),
                                fw::moveTo(0.5f, {X * 323, Y * 542}), fw::moveTo(0.5f, {X * 474, Y * 632})),
                   4),
        fw::call([this] {
            Spoon_Sprite->setTexture("PA_Spoon.png");
            fw::audio().stopAllEffects();
        }),
        fw::moveTo(0.5f, Spoon_Rest()), fw::delay(1.0f), fw::moveTo(0.5f, {X * 1300, Y * 772}),
        fw::call([this] { NextScen(); })));
}

void Process_2::Mix_StarAnimation() {
    // Sparkel_Put has already faded this sprite in; setting it fully opaque here makes the
    // stirring independent of that fade.
    Mix_Star_Sprite->setOpacity(255);
    Turn_Mixture(Mix_Star_Sprite,
                 {"PA_mix_Star_1.png", "PA_mix_Star_2.png", "PA_mix_Star_3.png", "PA_mix_Star_4.png",
                  "PA_mix_Star_5.png"},
                 4);
}

void Process_2::onExit() {
    // The mixing sounds are normally silenced inside the blender and spoon sequences. Leaving the
    // stage part-way never reaches those calls, so a running loop is stopped here before the base
    // class does its own exit work.
    Loops.Stop();
    Scene_Base::onExit();
}

}  // namespace frostwick
