// TEMPORARY placeholder, see the header.
#include "game/stages/Decoration_View.h"

#include "game/app/globals.h"

namespace frostwick {

bool Decoration_View::init() {
    if (!fw::Layer::init()) return false;
    BG_Sprite = add(fw::Sprite::create("PA_BG.png"));
    BG_Sprite->setName("BG_Sprite");
    BG_Sprite->setPosition(fw::director().getWinSize().width / 2, POSY() * 450);
    BG_Sprite->setScale(POSX(), POSY());
    Back_Button = Add_Back_Button({POSX() * 66, POSY() * 693}, Scale_XY, 0);
    Build_Epilogue();
    return true;
}

bool Decoration_View::onTouchBegan(fw::Touch*, fw::Event*) {
    if (Back_Button->getBoundingBox().containsPoint(Touch_Point)) Press_Back_Button(Back_Button, Scale_XY);
    return true;
}

}  // namespace frostwick
