// TEMPORARY placeholder for the dry-ingredient stage `Cake_Making`: only its
// background, the back button and the back key. To be replaced by the real stage.
#pragma once

#include "game/scenes/Scene_Base.h"

namespace frostwick {

class Cake_Making : public Scene_Base<Cake_Making> {
public:
    bool init() override;
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;

    fw::Sprite* BG_Sprite = nullptr;
    fw::Sprite* Back_Button = nullptr;
};

}  // namespace frostwick
