// TEMPORARY placeholder for the baking stage `Oven_View`: only its background, the back
// button and the back key. To be replaced by the real stage.
#pragma once

#include "game/scenes/Scene_Base.h"

namespace frostwick {

class Oven_View : public Scene_Base<Oven_View> {
public:
    bool init() override;
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;

    fw::Sprite* BG_Sprite = nullptr;
    fw::Sprite* Back_Button = nullptr;
};

}  // namespace frostwick
