// TEMPORARY placeholder, see the header.
#include "game/stages/Oven_View.h"

#include "game/app/globals.h"

namespace frostwick {

bool Oven_View::init() {
    if (!fw::Layer::init()) return false;
    BG_Sprite = add(fw::Sprite::create("BFV_BG.png"));
    BG_Sprite->setName("BG_Sprite");
    Fill_Background(BG_Sprite);
    Back_Button = Add_Back_Button({POSX() * 66, POSY() * 947});
    Build_Epilogue();
    return true;
}

bool Oven_View::onTouchBegan(fw::Touch*, fw::Event*) {
    if (Back_Button->getBoundingBox().containsPoint(Touch_Point)) Press_Back_Button(Back_Button);
    return true;
}

}  // namespace frostwick
