// `Splace_Screen`: the logo for 2 s, then the main menu without a transition.
// No input, no sounds.
#pragma once

#include "game/scenes/Scene_Base.h"

namespace frostwick {

class Splace_Screen : public Scene_Base<Splace_Screen> {
public:
    bool init() override;
    // The pictures it loads, and those decoded ahead while it runs.
    static Pictures Scene_Pictures();
    static Pictures Next_Pictures();
    void Goto_MainScreen();

    fw::Sprite* Logo_Sprite = nullptr;
    fw::Sprite* BG_Sprite = nullptr;
};

}  // namespace frostwick
