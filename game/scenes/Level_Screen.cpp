/*
 * Builds the mode selection and carries a tap through to the next scene. Both icons fly in and
 * pulse; tapping one locks input, records the mode and plays a short pulse whose end starts the
 * hand-over. The hand-over waits for the mode's pictures, under a turning ring if they are still
 * downloading, and only then builds the chosen scene. The home button takes the same path without
 * the wait. Nothing here unlocks input after a choice: that is left to the next scene's
 * Build_Epilogue.
 */
#include "game/scenes/Level_Screen.h"

#include <cstdint>

#include "game/app/ads.h"
#include "game/scenes/Main_Screen.h"
#include "game/stages/Cake_Making.h"
#include "game/stages/Decoration_View.h"

namespace frostwick {

std::shared_ptr<fw::Scene> Level_Scene() { return Level_Screen::createScene(); }

Pictures Level_Pictures() { return Level_Screen::Scene_Pictures(); }

Pictures Level_Screen::Scene_Pictures() {
    return {"LS_BG.png", "Btn_Home.png", "LS_Icon_0.png", "LS_Icon_1.png", "fx_dot.png"};
}
// Shown only while a chosen mode's files are still downloading (the browser).
Pictures Level_Screen::Chosen_Pictures() { return {"LS_Wait.png"}; }
// The first mode (the whole kitchen) only: the decoration stage and the menu are
// built when chosen, as the fade hides it.
Pictures Level_Screen::Next_Pictures() { return Cake_Making::Scene_Pictures(); }

namespace {

constexpr std::uint32_t kPulse_Cycles = static_cast<std::uint32_t>(-1);

// Fly in, then pulse 0.8 -> 0.7 -> 0.8 after each `wait`.
fw::ActionPtr Icon_Entry(fw::Vec2 to, float wait) {
    // Icon 0, with its 1 s wait, lands at 1 s, starts to shrink at 2 s and is back at 0.8 at 3 s,
    // a 2 s cycle; icon 1 waits 2 s and repeats every 3 s.
    return fw::sequence(fw::easeBackOut(fw::moveTo(1.0f, to)),
                        fw::repeat(fw::sequence(fw::delay(wait), Button_ScaleTo(0.5f, 0.7f), Button_ScaleTo(0.5f, 0.8f)),
                                   kPulse_Cycles));
}

}  // namespace

bool Level_Screen::init() {
    if (!fw::Layer::init()) return false;
    const float X = POSX(), Y = POSY();

    BG_Sprite = add(fw::Sprite::create("LS_BG.png"));
    BG_Sprite->setName("BG_Sprite");
    Fill_Background(BG_Sprite);

    Home_Button = add(fw::Sprite::create("Btn_Home.png"));
    Home_Button->setName("Home_Button");
    Home_Button->setPosition(X * -200, Y * 947);
    Set_Button_Scale(Home_Button);
    Home_Button->runAction(
        fw::spawn(fw::easeBackInOut(fw::moveTo(1.0f, {X * 66, Y * 947})), fw::call([this] { Entry_Sound(); })));

    const char* const files[2] = {"LS_Icon_0.png", "LS_Icon_1.png"};
    // Each start shares its icon's final height, so icon 0 slides in level from the right and icon
    // 1 from the left.
    const fw::Vec2 starts[2] = {{X * 1400, Y * 768}, {X * -500, Y * 340}};
    const fw::Vec2 places[2] = {{X * 567, Y * 768}, {X * 234, Y * 340}};
    const float waits[2] = {1.0f, 2.0f};
    for (int i = 0; i < 2; ++i) {
        Mode_Icon[i] = add(fw::Sprite::create(files[i]));
        Mode_Icon[i]->setName("Mode_Icon[" + std::to_string(i) + "]");
        Mode_Icon[i]->setPosition(starts[i]);
        // 0.8 is the size the idle pulse returns to, so the first shrink starts without a jump.
        Set_Button_Scale(Mode_Icon[i], 0.8f);
        Mode_Icon[i]->runAction(Icon_Entry(places[i], waits[i]));
    }

    Play_Particle = add(fw::ParticleSystem::create("play_particle.plist"), 10);
    Play_Particle->setName("Play_Particle");
    Park(Play_Particle);
    Play_Particle->setScale(POS_AVG());
    Play_Particle->stopSystem();

    Ads::Show("gameover");
    // Comes after the buttons exist, since the listener it installs leads to onTouchBegan, which
    // uses their pointers. Its 1 s touch lock is as long as the flights.
    Build_Epilogue();
    return true;
}

bool Level_Screen::onTouchBegan(fw::Touch*, fw::Event*) {
    if (Home_Button->getBoundingBox().containsPoint(Touch_Point)) {
        Tap_Sound();
        Touch_Disable();
        Home_Button->runAction(fw::sequence(Button_ScaleTo(0.2f, 0.9f), Button_ScaleTo(0.2f, 1.0f),
                                            fw::call([this] { ReplaceHome(); })));
        return true;
    }
    for (int i = 0; i < 2; ++i) {
        if (!Mode_Icon[i]->getBoundingBox().containsPoint(Touch_Point)) continue;
        Touch_Disable();
        // Stored before the pulse, as ReplaceScene and Show_Waiting read it when the pulse ends
        // 0.4 s later.
        Mode_Index = i;
        Play_Particle->setPosition(Mode_Icon[i]->getPosition());
        Play_Particle->resetSystem();
        Play_Effect("Correct Put.mp3");
        // The idle pulse keeps running alongside.
        Mode_Icon[i]->runAction(fw::sequence(Button_ScaleTo(0.2f, 0.9f), Button_ScaleTo(0.2f, 1.0f),
                                             fw::call([this] { ReplaceScene(); })));
    }
    return true;
}

// Must split the modes as ReplaceScene does (0 against the rest), or the wait would be for the
// wrong scene's files.
Pictures Level_Screen::Mode_Pictures(std::int32_t mode) {
    if (mode != 0) return Join({Decoration_View::Scene_Pictures(), Decoration_View::Chosen_Pictures()});
    return Join({Cake_Making::Scene_Pictures(), Cake_Making::Chosen_Pictures()});
}

void Level_Screen::ReplaceScene() {
    const Pictures files = Mode_Pictures(Mode_Index);
    if (fw::packState(files) == fw::PackState::Coming) Show_Waiting();
    // With the files already here the callback runs inside this call and finds no ring to remove;
    // otherwise a later check runs it.
    When_Here(files, [this] {
        if (Wait_Sign) Wait_Sign->removeFromParent();
        Wait_Sign = nullptr;
        if (Mode_Index != 0)
            Fade_To(Decoration_View::createScene());
        else
            Fade_To(Cake_Making::createScene());
    });
}

// A turning ring on the chosen icon, at its middle.
void Level_Screen::Show_Waiting() {
    if (Wait_Sign) return;
    fw::Sprite* icon = Mode_Icon[Mode_Index];
    Wait_Sign = icon->add(fw::Sprite::create("LS_Wait.png"), 5);
    Wait_Sign->setName("Wait_Sign");
    const fw::Size size = icon->getContentSize();
    // A child's position is in the icon's own unscaled space, hence the content size and not the
    // bounding box.
    Wait_Sign->setPosition(size.width / 2, size.height / 2);
    Wait_Sign->runAction(fw::repeatForever(fw::rotateBy(1.0f, 360.0f)));
}

void Level_Screen::ReplaceHome() { Fade_To(Main_Screen::createScene()); }

}  // namespace frostwick
