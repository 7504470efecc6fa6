// `Level_Screen`: the mode selection. Icon 0 makes a cake from the start
// (`Cake_Making`), icon 1 goes straight to `Decoration_View`; the home button
// and the back key return to `Main_Screen`.
#pragma once

#include <cstdint>

#include "engine/particles.h"
#include "game/scenes/Scene_Base.h"

namespace frostwick {

class Level_Screen : public Scene_Base<Level_Screen> {
public:
    static constexpr const char* kEntry_Sound = "Tool entry.mp3";
    static constexpr Back_Key kBack_Key = Back_Key::Level;

    bool init() override;
    // The pictures it loads, and those decoded ahead while it runs.
    static Pictures Scene_Pictures();
    static Pictures Next_Pictures();
    static Pictures Chosen_Pictures();
    // What mode 0 or 1 shows first: it waits for them (Show_Waiting) until they are here.
    static Pictures Mode_Pictures(std::int32_t mode);
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;

    void ReplaceHome();
    void ReplaceScene();
    void Show_Waiting();

    fw::Sprite* BG_Sprite = nullptr;
    std::int32_t Mode_Index = 0;  // 0 = make a cake, 1 = decorate
    fw::ParticleSystem* Play_Particle = nullptr;
    fw::Sprite* Home_Button = nullptr;
    fw::Sprite* Mode_Icon[2] = {nullptr, nullptr};
    fw::Sprite* Wait_Sign = nullptr;  // on the chosen icon while its mode's files download
};

}  // namespace frostwick
