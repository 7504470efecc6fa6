#include "game/scenes/Splace_Screen.h"

#include "game/scenes/Main_Screen.h"

namespace frostwick {

Pictures Splace_Screen::Scene_Pictures() { return {"SpaceScreenPortrait.png", "SpaceScreenPortraitLogo.png"}; }
// The menu follows without a fade: its pictures are ready by then.
Pictures Splace_Screen::Next_Pictures() { return Main_Screen::Scene_Pictures(); }

// The layer's own initialisation is left out on purpose: the splash keeps the
// plain node frame, so the fit below pivots at the window's bottom-left corner.
bool Splace_Screen::init() {
    fw::Size win = fw::director().getWinSize();

    BG_Sprite = add(fw::Sprite::create("SpaceScreenPortrait.png"));
    BG_Sprite->setName("BG_Sprite");
    BG_Sprite->setPosition(win.width / 2, win.height / 2);
    BG_Sprite->setScale(POSX(), POSY());

    Logo_Sprite = add(fw::Sprite::create("SpaceScreenPortraitLogo.png"));
    Logo_Sprite->setName("Logo_Sprite");
    Logo_Sprite->setPosition(win.width / 2, win.height / 2);
    Logo_Sprite->setScale(POSX(), POSY() * 0.8f);

    Tall_Display_Fit(this, BG_Sprite);  // on every display

    // The menu's particle effect read now, behind the page's loader, not in the menu's build.
    fw::Engine::get().particles().definition("play_particle.plist");
    scheduleOnce([this] { Goto_MainScreen(); }, 2.0f);
    return true;
}

void Splace_Screen::Goto_MainScreen() { fw::director().replaceScene(Main_Screen::createScene()); }

}  // namespace frostwick
