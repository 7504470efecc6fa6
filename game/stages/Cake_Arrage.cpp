/*
 * Runs three rounds of tapping a mold and colouring its cake. Tap_Mold sends the cake to the
 * plate, the mold out and the pen in; onTouchMoved then turns each move of the pen's tip over the
 * current layer into a Stroke, and enough strokes lead to Layer_Done. That sends the pen away,
 * steps Mold_Index and Layer_Index together, and either brings the next mold or schedules
 * NextScen. The timed actions and the touch handlers meet only through sprite opacities, the two
 * indices and the pen flags, so those must be set in the order the code has.
 */
#include "game/stages/Cake_Arrage.h"

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/app/globals.h"
#include "game/stages/Decoration_View.h"
#include "game/stages/kitchen_tool.h"

namespace frostwick {

namespace {

fw::Vec2 At(float x, float y) { return {POSX() * x, POSY() * y}; }

}  // namespace

std::shared_ptr<fw::Scene> Cake_Arrage::Next_Scene() { return Decoration_View::createScene(); }

fw::Vec2 Cake_Arrage::Mold_Arrival() { return At(374, 724); }
fw::Vec2 Cake_Arrage::Mold_Exit() { return At(-500, 724); }
fw::Vec2 Cake_Arrage::Pen_Rest() { return At(684, 605); }
fw::Vec2 Cake_Arrage::Pen_Exit() { return At(1300, 605); }
fw::Vec2 Cake_Arrage::Probe_Offset() { return At(-70, -110); }

// Undoes the offset that onTouchMoved adds for the tip. For layer 0 at (379, 373) and an offset of
// (-70, -110), the finger belongs at (449, 483) in design units.
fw::Vec2 Cake_Arrage::Colour_Point(int i) const { return Color_Layer[i]->getPosition() - Probe_Offset(); }

bool Cake_Arrage::Cake_Landed(int i) const {
    // Both tests are needed. Before the tap the cake has no actions but is at opacity 0; during
    // the flight it is already at 255 but its sequence still runs.
    return Cake_Sprite[i]->getOpacity() == 255 && Cake_Sprite[i]->getNumberOfRunningActions() == 0;
}

Pictures Cake_Arrage::Scene_Pictures() {
    return Join({Stage_Pictures(),
                 {"PA_BG.png", "DV_cake_Mandala.png", "CA_Pen_Move.png", "dummy_dot.png"},
                 Numbered("CA_Cakae_%d.png", 1, 3), Numbered("CA_Cake_Layer_%d.png", 1, 3),
                 Numbered("PA_Mold_%d.png", 1, 3), Numbered("PA_Mod_Burn_Liquid_%d.png", 1, 3),
                 Numbered("PA_Mod_Front_%d.png", 1, 3)});
}
Pictures Cake_Arrage::Next_Pictures() { return Join({Decoration_View::Scene_Pictures(), Level_Pictures()}); }

bool Cake_Arrage::init() {
    if (!fw::Layer::init()) return false;
    Mold_Index = 0;
    Layer_Index = 0;
    Add_Guidance(hnd_CA, "hnd_CA");

    fw::Size win = fw::director().getWinSize();
    BG_Sprite = Add_Picture(this, "PA_BG.png", "BG_Sprite");
    BG_Sprite->setPosition(win.width / 2, POSY() * 450);
    BG_Sprite->setScale(POSX(), POSY());

    Cake_Mandala = Add_Picture(this, "DV_cake_Mandala.png", "Cake_Mandala");
    Cake_Mandala->setPosition(At(379, 271));
    Cake_Mandala->setScale(POSX(), POSY());

    // Landing places from the bottom cake up; Tap_Mold flies cake i to entry i.
    Stack_Pos[0] = At(380, 316);
    Stack_Pos[1] = At(376, 427);
    Stack_Pos[2] = At(380, 526);

    // Cake and layer alternate, so each layer covers its own cake and lies
    // under the cakes above it.
    for (int i = 0; i < 3; ++i) {
        Cake_Sprite[i] = Add_Picture(this, fw::format("CA_Cakae_%d.png", i + 1), Indexed("Cake_Sprite", i));
        // Almost the same spot as Mold_Arrival, and at 0.6 size, so the cake seems to come out of
        // the mold when Tap_Mold makes it visible.
        Cake_Sprite[i]->setPosition(At(373, 719));
        Cake_Sprite[i]->setScale(POSX() * 0.6f, POSY() * 0.6f);
        Cake_Sprite[i]->setOpacity(0);

        Color_Layer[i] = Add_Picture(this, fw::format("CA_Cake_Layer_%d.png", i + 1), Indexed("Color_Layer", i));
        // Overwritten for all three layers right after the loop.
        Color_Layer[i]->setPosition(At(-379, 373));
        Color_Layer[i]->setScale(POSX(), POSY());
        Color_Layer[i]->setOpacity(0);
    }
    Color_Layer[0]->setPosition(At(379, 373));
    Color_Layer[1]->setPosition(At(379, 482));
    Color_Layer[2]->setPosition(At(381, 420));

    for (int i = 0; i < 3; ++i) {
        Mold_Sprite[i] = Add_Picture(this, fw::format("PA_Mold_%d.png", i + 1), Indexed("Mold_Sprite", i));
        Mold_Sprite[i]->setPosition(At(575, 549));
        Mold_Sprite[i]->setScale(POSX(), POSY());
        Mold_Sprite[i]->setOpacity(kLocked);
        Mold_Baked[i] = Add_Centred(Mold_Sprite[i], fw::format("PA_Mod_Burn_Liquid_%d.png", i + 1),
                                    Indexed("Mold_Baked", i));
        Mold_Front[i] = Add_Centred(Mold_Sprite[i], fw::format("PA_Mod_Front_%d.png", i + 1),
                                    Indexed("Mold_Front", i));
    }
    // The start of Bring_Mold's slide. The height of 724 is shared with Mold_Arrival and
    // Mold_Exit, which keeps both slides level.
    for (int i = 0; i < 3; ++i) Mold_Sprite[i]->setPosition(At(1300, 724));

    Bring_Mold(Mold_Index);
    hnd_CA->Blink(Mold_Arrival(), 0, 2, 0.8f, -1);

    Pen_Sprite = Add_Picture(this, "CA_Pen_Move.png", "Pen_Sprite");
    Pen_Sprite->setPosition(Pen_Exit());
    Pen_Sprite->setScale(POSX(), POSY());
    // The pen's position, and so the finger, refers to this point of the picture. Probe_Offset is
    // measured from it: moving the anchor without the offset parts the drawn tip from Pen_Tip.
    Pen_Sprite->setAnchorPoint({0.6f, 0.6f});
    Pen_Sprite->setOpacity(kLocked);

    // Invisible, but its box is what rubs the layer.
    Pen_Tip = Add_Picture(this, "dummy_dot.png", "Pen_Tip");
    Pen_Tip->setPosition(At(379, 271));
    Pen_Tip->setScale(POSX(), POSY());
    Pen_Tip->setVisible(false);

    Back_Button = Add_Back_Button(At(66, 947));
    Watch_Hints(hnd_CA, Back_Button);

    if (isIphon5) Tall_Display_Fit(this, BG_Sprite);
    Build_Epilogue();
    return true;
}

void Cake_Arrage::Bring_Mold(int i) {
    fw::Sprite* mold = Mold_Sprite[i];
    // The mold that arrived becomes ready (not whichever index is due by then:
    // a quick child may already have finished the next layer).
    mold->runAction(fw::sequence(fw::moveTo(2.0f, Mold_Arrival()), fw::call([mold] { mold->setOpacity(kReady); })));
}

bool Cake_Arrage::onTouchBegan(fw::Touch*, fw::Event*) {
    // Mold_Index reaches 3 after the last layer, where the array holds null, so the range test has
    // to come first.
    if (Mold_Index < 3 && Touched(Mold_Sprite[Mold_Index], Touch_Point) &&
        Mold_Sprite[Mold_Index]->getOpacity() == kReady)
        Tap_Mold(Mold_Index);

    if (Touched(Pen_Sprite, Touch_Point) && Pen_Sprite->getOpacity() == kReady && !Is_Dragging) {
        Tap_Sound();
        Is_Dragging = true;
        // Remembers whether the pen was caught on its way out. Pen_Leaving is then cleared by
        // hand, because stopAllActions below drops the sequence whose last call would have done
        // it.
        Pen_Spent = Pen_Leaving;
        Pen_Leaving = false;
        Pen_Sprite->stopAllActions();  // taken while leaving or arriving: it is the finger's now
        hnd_CA->HideHand();
        // Returns before the back button is tested, so picking up the pen can't also leave the
        // stage.
        return true;
    }

    if (Touched(Back_Button, Touch_Point)) Press_Back_Button(Back_Button);
    return true;
}

void Cake_Arrage::Tap_Mold(int i) {
    Progress();
    Tap_Sound();
    // Locked at once, so a second tap can't start the same cake's flight again.
    Mold_Sprite[i]->setOpacity(kLocked);
    hnd_CA->HideHand();

    // The zero-length fade makes the cake opaque immediately. It lands after 2.0 + 0.5 = 2.5 s,
    // well before the pen reaches its rest at 3.0 + 1.0 = 4 s.
    Cake_Sprite[i]->runAction(fw::sequence(fw::fadeTo(0, 255), fw::moveTo(2.0f, Stack_Pos[i]),
                                           fw::scaleTo(0.5f, POSX(), POSY()),
                                           // On this cake, even if its layer is done before it lands.
                                           fw::call([this, i] { hnd_CA->Particle(Stack_Pos[i], 0, false); })));
    Mold_Sprite[i]->runAction(fw::sequence(fw::delay(2.0f), fw::moveTo(2.0f, Mold_Exit())));
    fw::Vec2 baked = Mold_Baked[i]->getPosition();
    Mold_Baked[i]->runAction(fw::moveTo(0.2f, {baked.x, baked.y - 60}));

    // The pen comes in; the first time the hand shows how to use it.
    Pen_Sprite->runAction(fw::sequence(fw::delay(3.0f), fw::moveTo(1.0f, Pen_Rest()), fw::call([this, i] {
                                           // The fingertip ends where the pen's tip colours the layer.
                                           if (i == 0)
                                               hnd_CA->OneWayMove(Pen_Rest(), Colour_Point(Mold_Index), 0, 0, 0.8f, -1);
                                           // Nothing sets the pen back to kLocked, so in later
                                           // rounds it can be picked up while still moving.
                                           Pen_Sprite->setOpacity(kReady);
                                       })));
}

void Cake_Arrage::onTouchMoved(fw::Touch*, fw::Event*) {
    if (!Is_Dragging) return;
    Pen_Sprite->setPosition(Touch_Point);
    fw::Vec2 pen = Pen_Sprite->getPosition();
    Pen_Tip->setPosition(pen + Probe_Offset());
    // After the third layer there is nothing left to color; nor before its cake is there.
    if (Layer_Index > 2 || Pen_Spent || !Cake_Landed(Layer_Index)) return;
    fw::Sprite* layer = Color_Layer[Layer_Index];
    // Counts at most one stroke for each move event, however far the finger travelled.
    if (Dropped_On(Pen_Tip, layer) && layer->getOpacity() <= kLast_Stroke) Stroke();
}

Hint Cake_Arrage::Next_Hint() const {
    if (Mold_Index < 3 && Mold_Sprite[Mold_Index]->getOpacity() == kReady) return Hint::Tap(Mold_Arrival());
    // The position test leaves out a pen that is carried or away from its rest, where a drag shown
    // from Pen_Rest would start at an empty spot.
    if (Layer_Index < 3 && Cake_Landed(Layer_Index) && Ready(Pen_Sprite) && Pen_Sprite->getPosition() == Pen_Rest())
        return Hint::Drag(Pen_Rest(), Colour_Point(Layer_Index));
    return {};
}

void Cake_Arrage::Stroke() {
    fw::Sprite* layer = Color_Layer[Layer_Index];
    // The opacity is both the picture and the counter. At 250 the layer is still open; the next
    // stroke makes it 251, above kLayer_Full, so a layer takes 251 strokes.
    layer->setOpacity(layer->getOpacity() + 1);
    Progress();
    // Strokes come far faster than the sound plays; the lock lets it start at most once in 0.73 s.
    if (!Sound_Lock) {
        fw::log("Sound_Play....");
        Sound_Lock = true;
        Play_Effect("pencil_color.mp3");
        scheduleOnce([this] { Sound_Allow(); }, 0.73f);
    }
    if (layer->getOpacity() > kLayer_Full) Layer_Done(Layer_Index);
}

void Cake_Arrage::Layer_Done(int i) {
    // Tested before the indices step on, so 2 still means the last layer.
    if (Layer_Index == 2) scheduleOnce([this] { NextScen(); }, 2.0f);
    hnd_CA->Particle(Color_Layer[i]->getPosition(), 0, false);
    Color_Layer[i]->setOpacity(kLayer_Done);
    // Ends the drag while the finger may still be down. The later move and end events then return
    // early and can't pull the pen back from its way out.
    Is_Dragging = false;
    Park(Pen_Tip);
    Pen_Leaving = true;
    Pen_Sprite->runAction(fw::sequence(fw::moveTo(0.2f, Pen_Rest()), fw::moveTo(1.0f, Pen_Exit()),
                                       fw::call([this] { Pen_Leaving = false; })));
    // The indices move together. At 3 both the mold and the layer tests fail, so touches and hints
    // do nothing more with them while NextScen is pending.
    ++Mold_Index;
    ++Layer_Index;
    if (Mold_Index <= 2) Bring_Mold(Mold_Index);
}

void Cake_Arrage::onTouchEnded(fw::Touch*, fw::Event*) {
    if (!Is_Dragging) return;
    Is_Dragging = false;
    // Letting go is what makes a pen caught on its way out able to colour again.
    Pen_Spent = false;
    Hold_Touch(0.2f);
    Park(Pen_Tip);
    // Clears whatever still drives the pen, so the slide to its rest is the only movement left.
    Pen_Sprite->stopAllActions();
    Pen_Sprite->runAction(fw::moveTo(0.2f, Pen_Rest()));
}

}  // namespace frostwick
