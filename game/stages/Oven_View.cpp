#include "game/stages/Oven_View.h"

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "game/app/globals.h"
#include "game/stages/Cake_Arrage.h"
#include "game/stages/kitchen_tool.h"

namespace frostwick {

namespace {

// Where the waiting mold rests, and where it waits out of sight for the refill.
fw::Vec2 Mold_Rest() { return {POSX() * 120, POSY() * 412}; }
fw::Vec2 Mold_Off_Left() { return {POSX() * -500, POSY() * 412}; }

// The switch, as the blinking hand points at it.
fw::Vec2 Switch_Blink_Point() { return {POSX() * 691, POSY() * 827}; }

}  // namespace

std::shared_ptr<fw::Scene> Oven_View::Next_Scene() { return Cake_Arrage::createScene(); }

// The baking's frames (the lights, the door, the switch, the baked batter) are
// among them: held from the build on, they decode with the rest.
Pictures Oven_View::Scene_Pictures() {
    return Join({Stage_Pictures(),
                 {"BFV_BG.png", "OV_Oven.png", "PA_Mold_3.png", "PA_Mod_Liquid_3.png", "PA_Mod_Front_3.png",
                  "OV_Frame_1.png", "OV_Frame_2.png", "OV_Off.png", "OV_On.png", "OV_Open.png",
                  "PA_Mod_Burn_Liquid_3.png"},
                 Numbered("OV_Close_%d.png", 1, 3), Numbered("OV_Light_1_%d.png", 1, 2),
                 Numbered("OV_Light_2_%d.png", 1, 2), Numbered("OV_Light_3_%d.png", 1, 2)});
}
Pictures Oven_View::Next_Pictures() { return Join({Cake_Arrage::Scene_Pictures(), Level_Pictures()}); }

bool Oven_View::init() {
    if (!fw::Layer::init()) return false;
    const float X = POSX(), Y = POSY();

    Add_Guidance(hnd_OV, "hnd_OV");

    BG_Sprite = Add_Picture(this, "BFV_BG.png", "BG_Sprite");
    Fill_Background(BG_Sprite);

    Oven_Sprite = Add_Picture(this, "OV_Oven.png", "Oven_Sprite");
    Oven_Sprite->setPosition(X * 463, Y * 647);
    Oven_Sprite->setScale(X * 0.8f, Y * 0.8f);

    // Shelves from the bottom up, each mold with its batter and front rim; the wire
    // shelves go between them so that each mold stands on its own shelf.
    auto add_oven_mold = [this](int i, fw::Vec2 pos, float sx, float sy) {
        Oven_Mold[i] = Add_Picture(Oven_Sprite, "PA_Mold_3.png", Indexed("Oven_Mold", i));
        Oven_Mold[i]->setPosition(pos);
        Oven_Mold[i]->setScale(sx, sy);
        Oven_Mold[i]->setVisible(false);
        Oven_Liquid[i] = Add_Centred(Oven_Mold[i], "PA_Mod_Liquid_3.png", Indexed("Oven_Liquid", i));
        Oven_Front[i] = Add_Centred(Oven_Mold[i], "PA_Mod_Front_3.png", Indexed("Oven_Front", i));
    };
    add_oven_mold(0, {X * 334, Y * 421}, X, Y);
    Oven_Frame_2 = Add_Centred(Oven_Sprite, "OV_Frame_2.png", "Oven_Frame_2");
    add_oven_mold(1, {X * 338, Y * 515}, X * 0.9f, Y * 0.9f);
    Oven_Frame_1 = Add_Centred(Oven_Sprite, "OV_Frame_1.png", "Oven_Frame_1");
    add_oven_mold(2, {343, 622}, X * 0.8f, Y * 0.8f);

    Switch_Sprite = Add_Picture(Oven_Sprite, "OV_Off.png", "Switch_Sprite");
    Switch_Sprite->setPosition(615, 721);
    Switch_Sprite->setOpacity(kInert);

    Door_Sprite = Add_Centred(Oven_Sprite, "OV_Open.png", "Door_Sprite");

    const fw::Vec2 light_pos[3] = {{620, 448}, {620, 403}, {620, 360}};
    for (int i = 0; i < 3; ++i) {
        Oven_Light[i] = Add_Picture(Oven_Sprite, fw::format("OV_Light_%d_1.png", i + 1), Indexed("Oven_Light", i));
        Oven_Light[i]->setPosition(light_pos[i]);
    }

    Drag_Mold = Add_Picture(this, "PA_Mold_3.png", "Drag_Mold");
    Drag_Mold->setPosition(Mold_Rest());
    Drag_Mold->setScale(X, Y);
    Drag_Mold->setTag(0);
    Drag_Mold->setOpacity(kReady);
    Drag_Liquid = Add_Centred(Drag_Mold, "PA_Mod_Liquid_3.png", "Drag_Liquid");
    Drag_Front = Add_Centred(Drag_Mold, "PA_Mod_Front_3.png", "Drag_Front");

    hnd_OV->OneWayMove(Drag_Mold->getPosition(), Oven_Sprite->getPosition(), 0, 0.1f, 0.8f, -1);

    Back_Button = Add_Back_Button({X * 66, Y * 947});
    Watch_Hints(hnd_OV, Back_Button);

    if (isIphon5) Tall_Display_Fit(this, BG_Sprite);

    Build_Epilogue();
    return true;
}

Hint Oven_View::Next_Hint() const {
    if (Ready(Drag_Mold)) return Hint::Drag(Drag_Mold->getPosition(), Oven_Sprite->getPosition());
    const int s = Switch_Sprite->getOpacity();
    if (s == kReady || s == kPlaced) return Hint::Tap(Switch_Blink_Point());
    return {};
}

// The touch as a point in the oven's coordinates. Touch_Point is already in this
// layer's space, so it goes back to the world and from there into the oven; on a
// plain display the layer is the identity and this is the oven's own conversion.
fw::Vec2 Oven_View::Oven_Point() const {
    return Oven_Sprite->convertToNodeSpace(convertToWorldSpace(Touch_Point));
}

bool Oven_View::onTouchBegan(fw::Touch*, fw::Event*) {
    const fw::Vec2 oven_point = Oven_Point();

    if (Touched(Drag_Mold, Touch_Point) && Drag_Mold->getOpacity() == kReady) {
        Tap_Sound();
        hnd_OV->HideHand();
        Drag_Mold->setOpacity(kDragged);
    }

    const bool on_switch = Touched(Switch_Sprite, oven_point);
    if (on_switch && Switch_Sprite->getOpacity() == kReady) {
        Tap_Sound();
        hnd_OV->HideHand();
        Switch_Sprite->setOpacity(kInert);
        Switch_Sprite->setTexture("OV_On.png");
        Progress();
        StartAnimation();
    } else if (on_switch && Switch_Sprite->getOpacity() == kPlaced) {
        fw::audio().stopAllEffects();
        Tap_Sound();
        hnd_OV->HideHand();
        Switch_Sprite->setOpacity(kInert);
        Switch_Sprite->setTexture("OV_Off.png");
        Door_Sprite->setTexture("OV_Open.png");
        Progress();
        scheduleOnce([this] { NextScen(); }, 2.0f);
    }

    if (Touched(Back_Button, Touch_Point)) Press_Back_Button(Back_Button);
    return true;
}

void Oven_View::onTouchMoved(fw::Touch*, fw::Event*) {
    if (Drag_Mold->getOpacity() == kDragged) Drag_Mold->setPosition(Touch_Point);
}

void Oven_View::onTouchEnded(fw::Touch*, fw::Event*) {
    if (Drag_Mold->getOpacity() != kDragged) return;
    Hold_Touch(0.2f);

    if (Drag_Mold->getBoundingBox().containsPoint(Oven_Sprite->getPosition())) {
        Place_Mold();
        return;
    }
    // Missed the oven: back to the waiting place.
    Drag_Mold->runAction(fw::sequence(fw::moveTo(0.2f, Mold_Rest()),
                                      fw::call([this] { Drag_Mold->setOpacity(kReady); })));
}

void Oven_View::Place_Mold() {
    Progress();
    Drag_Mold->setOpacity(kPlaced);
    const int n = Drag_Mold->getTag();
    Oven_Mold[n]->setVisible(true);
    Drag_Mold->setTag(n + 1);

    if (n + 1 > 2) {
        // All three shelves are full: close the door and show the switch.
        Door_Sprite->setTexture("OV_Close_1.png");
        Park(Drag_Mold);
        Blink_On_Switch();
        Switch_Sprite->setOpacity(kReady);
        return;
    }
    // The next filled mold comes in from the left.
    Drag_Mold->runAction(fw::sequence(fw::moveTo(0.0f, Mold_Off_Left()), fw::delay(1.0f),
                                      fw::moveTo(1.0f, Mold_Rest()),
                                      fw::call([this] { Drag_Mold->setOpacity(kReady); })));
}

void Oven_View::StartAnimation() {
    Play_Effect("Mixer run.mp3");

    auto picture = [](fw::Sprite* s, const char* file) { return fw::call([s, file] { s->setTexture(file); }); };
    Oven_Light[0]->runAction(fw::sequence(picture(Oven_Light[0], "OV_Light_1_2.png"), fw::delay(1.0f),
                                          picture(Oven_Light[0], "OV_Light_1_1.png")));
    Oven_Light[1]->runAction(fw::sequence(fw::delay(1.0f), picture(Oven_Light[1], "OV_Light_2_2.png"),
                                          fw::delay(1.0f), picture(Oven_Light[1], "OV_Light_2_1.png")));
    Oven_Light[2]->runAction(fw::sequence(fw::delay(2.0f), picture(Oven_Light[2], "OV_Light_3_2.png"),
                                          fw::delay(1.0f), picture(Oven_Light[2], "OV_Light_3_1.png")));
    Door_Sprite->runAction(fw::sequence(fw::delay(1.0f), picture(Door_Sprite, "OV_Close_2.png"), fw::delay(1.0f),
                                        picture(Door_Sprite, "OV_Close_3.png"), fw::delay(1.0f),
                                        fw::call([this] { Done_Cake(); })));
}

void Oven_View::Done_Cake() {
    for (fw::Sprite* liquid : Oven_Liquid) liquid->setTexture("PA_Mod_Burn_Liquid_3.png");
    Blink_On_Switch();
    Switch_Sprite->setOpacity(kPlaced);
}

void Oven_View::Blink_On_Switch() { hnd_OV->Blink(Switch_Blink_Point(), 0, 0.1f, 0.8f, -1); }

}  // namespace frostwick
