// Layout factors and the layout rules every scene shares.
//
// All positions and scales are written in a design frame of 768x1024 (portrait)
// or 1024x768 (landscape) and turned into window units with POSX/POSY, which are
// worked out from the current window size each time they are used.
#pragma once

#include "engine/geom.h"
#include "engine/node.h"

namespace frostwick {

// Factors for a given window size (W/768 or W/1024, H/1024 or H/768).
float POSX_For(fw::Size win);
float POSY_For(fw::Size win);

// Factors for the current window.
float POSX();
float POSY();
// The mean factor (POSX + POSY) / 2, for uniform scales (particles, the overlay).
float POS_AVG();

// Where pictures and effects built ahead of use wait, far outside the window.
constexpr fw::Vec2 kParked{1e8f, 1e8f};

// Sends a node to the parking spot.
void Park(fw::Node* node);

// Full-screen background: window centre, scale (POSX, POSY).
void Fill_Background(fw::Sprite* bg);

// Rest scale of a menu button of size s: (POSX*s, POSY*s*Scale_XY).
fw::Vec2 Button_Scale(float s = 1.0f);
void Set_Button_Scale(fw::Node* button, float s = 1.0f);
// A scale-to of a menu button to size t: targets (POSX*t, POSY*t*Scale_XY).
fw::ActionPtr Button_ScaleTo(float seconds, float t);

// The tall-display fit: layer up by POSY*113, layer's vertical scale x0.78,
// background's vertical scale x1.285.
void Tall_Display_Fit(fw::Node* layer, fw::Node* background);

// Debug line "Vec2(POSX*x,POSY*y)" with the touch point rounded.
void Log_Touch_Position(fw::Vec2 touchPoint);

}  // namespace frostwick
