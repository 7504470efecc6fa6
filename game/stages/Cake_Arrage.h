// TEMPORARY placeholder for the layering stage `Cake_Arrage`: only its background, the back
// button and the back key. To be replaced by the real stage.
#pragma once

#include "game/scenes/Scene_Base.h"

namespace frostwick {

class Cake_Arrage : public Scene_Base<Cake_Arrage> {
public:
    bool init() override;
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;

    fw::Sprite* BG_Sprite = nullptr;
    fw::Sprite* Back_Button = nullptr;
};

}  // namespace frostwick
