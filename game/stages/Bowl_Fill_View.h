// TEMPORARY placeholder for the mold-filling stage `Bowl_Fill_View`: only its background, the back
// button and the back key. To be replaced by the real stage.
#pragma once

#include "game/scenes/Scene_Base.h"

namespace frostwick {

class Bowl_Fill_View : public Scene_Base<Bowl_Fill_View> {
public:
    bool init() override;
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;

    fw::Sprite* BG_Sprite = nullptr;
    fw::Sprite* Back_Button = nullptr;
};

}  // namespace frostwick
