// `Main_Screen`: the title screen with play, sound on/off, rate and more apps.
// The back key closes the game.
#pragma once

#include "engine/particles.h"
#include "game/scenes/Scene_Base.h"

namespace frostwick {

class Main_Screen : public Scene_Base<Main_Screen> {
public:
    static constexpr const char* kEntry_Sound = "Tool entry.mp3";
    static constexpr Back_Key kBack_Key = Back_Key::Menu;

    bool init() override;
    // The pictures it loads, and those decoded ahead while it runs.
    static Pictures Scene_Pictures();
    static Pictures Next_Pictures();
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;

    void RateView();
    void MoreApp();
    void ReplaceScene();

    // Opacity 255 = ready; 250 while a button's tap animation runs.
    fw::Sprite* BG_Sprite = nullptr;
    fw::Sprite* Title_Sprite = nullptr;
    fw::Sprite* Play_Button = nullptr;
    fw::Sprite* Sound_Button = nullptr;
    fw::Sprite* Rate_Button = nullptr;
    fw::Sprite* MoreApps_Button = nullptr;
    fw::ParticleSystem* Play_Particle = nullptr;

private:
    // Rate and more-apps: touch off, pulse, then the call-back (which turns touch back on).
    void Press_Service_Button(fw::Sprite* button, void (Main_Screen::*then)());
    bool Ready(fw::Sprite* s) const;
};

}  // namespace frostwick
