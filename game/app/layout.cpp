/*
 * Turns design-frame numbers into window units for the scenes. The two factors follow the window's
 * current size and orientation, and the background, button and display-fit helpers are built on
 * them; buttons also take in Scale_XY, so it has to be set before they are scaled.
 */
#include "game/app/layout.h"

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/app/globals.h"

namespace frostwick {

float POSX_For(fw::Size win) {
    // A 768x1024 window gives 768/768 = 1 and a 1536x2048 one gives 2; a square window takes 1024
    // on both axes.
    float d = win.width < win.height ? 768.0f : 1024.0f;
    return win.width / d;
}

float POSY_For(fw::Size win) {
    float e = win.width > win.height ? 768.0f : 1024.0f;
    return win.height / e;
}

float POSX() { return POSX_For(fw::director().getWinSize()); }
float POSY() { return POSY_For(fw::director().getWinSize()); }
float POS_AVG() { return (POSX() + POSY()) / 2; }

void Park(fw::Node* node) {
    if (node) node->setPosition(kParked);
}

void Fill_Background(fw::Sprite* bg) {
    fw::Size win = fw::director().getWinSize();
    bg->setPosition(win.width / 2, win.height / 2);
    bg->setScale(POSX(), POSY());
}

fw::Vec2 Button_Scale(float s) { return {POSX() * s, POSY() * s * Scale_XY}; }

void Set_Button_Scale(fw::Node* button, float s) {
    fw::Vec2 k = Button_Scale(s);
    button->setScale(k.x, k.y);
}

fw::ActionPtr Button_ScaleTo(float seconds, float t) {
    fw::Vec2 k = Button_Scale(t);
    return fw::scaleTo(seconds, k.x, k.y);
}

// Works on the current values, so a second call would shift and squeeze again. For a background
// inside the layer the factors nearly cancel: 0.78 * 1.285 = 1.0023.
void Tall_Display_Fit(fw::Node* layer, fw::Node* background) {
    fw::Vec2 p = layer->getPosition();
    layer->setPosition(p.x, p.y + POSY() * 113);
    layer->setScaleY(layer->getScaleY() * 0.78f);
    if (background) background->setScaleY(background->getScaleY() * 1.285f);
}

void Log_Touch_Position(fw::Vec2 p) {
    fw::log("Vec2(POSX*%.0f,POSY*%.0f)", double(p.x), double(p.y));
}

}  // namespace frostwick
