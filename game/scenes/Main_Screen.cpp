/*
 * Builds the title screen and answers its taps. The pieces enter one after another while separate
 * endless actions make them hop or pulse. A tap goes to the first piece that accepts it: the sound
 * button flips the shared isMusic in place, the rate and more-apps buttons lock touch until their
 * pulse ends, and play locks it and leaves for the mode selection. Opacity doubles as a busy mark:
 * a tap sets it to 250, which Ready refuses, and the end of the animation restores 255.
 */
#include "game/scenes/Main_Screen.h"

#include "game/app/ads.h"
#include "game/app/globals.h"
#include "game/scenes/Level_Screen.h"

namespace frostwick {

namespace {

constexpr float kMusic_Volume = 0.2f;

fw::Sprite* Add_Sprite(fw::Node* parent, const char* file, const char* name) {
    fw::Sprite* s = parent->add(fw::Sprite::create(file));
    s->setName(name);
    return s;
}

// Forever: wait, then `jumps` hops of height 20 in 1 s, then an optional rest.
fw::ActionPtr Idle_Hops(float wait, int jumps, float rest) {
    // The hop has no net displacement, so the sprite lands where it took off. With wait 3, 3 jumps
    // and rest 4 the hops fill seconds 3 to 4 of an 8 s cycle; with rest 0 the cycle is 4 s.
    if (rest > 0)
        return fw::repeatForever(
            fw::sequence(fw::delay(wait), fw::jumpBy(1.0f, {0, 0}, 20, jumps), fw::delay(rest)));
    return fw::repeatForever(fw::sequence(fw::delay(wait), fw::jumpBy(1.0f, {0, 0}, 20, jumps)));
}

// The sound button's picture and both volumes, for sound on or off.
void Show_Sound(fw::Sprite* button, bool on) {
    // Muting only sets volumes to 0 and stops no playback. It leaves isMusic alone, so the caller
    // must keep the two in step.
    button->setTexture(on ? "MS_Saund_On.png" : "MS_Saund_Off.png");
    fw::audio().setBackgroundMusicVolume(on ? kMusic_Volume : 0);
    fw::audio().setEffectsVolume(on ? 1.0f : 0);
}

}  // namespace

// Both sound pictures are listed, so the one not showing is held too when Show_Sound swaps them.
Pictures Main_Screen::Scene_Pictures() {
    return {"MS_BG.png",       "MS_TaiTal.png",      "MS_Play.png", "MS_Saund_On.png",
            "MS_Saund_Off.png", "MS_rate.png", "Btn_MoreApps.png", "fx_dot.png"};
}
Pictures Main_Screen::Next_Pictures() { return Level_Screen::Scene_Pictures(); }

bool Main_Screen::init() {
    if (!fw::Layer::init()) return false;
    const fw::Size win = fw::director().getWinSize();
    const float X = POSX(), Y = POSY();
    auto entry = [this] { return fw::call([this] { Entry_Sound(); }); };

    BG_Sprite = Add_Sprite(this, "MS_BG.png", "BG_Sprite");
    BG_Sprite->setPosition(win.width / 2, Y * 580);
    BG_Sprite->setScale(X, Y);

    Title_Sprite = Add_Sprite(this, "MS_TaiTal.png", "Title_Sprite");
    Title_Sprite->setPosition(X * 377, Y * 1500);
    Title_Sprite->setScale(X, Y);
    Title_Sprite->runAction(fw::spawn(fw::easeBackInOut(fw::moveTo(1.0f, {X * 377, Y * 880})), entry()));
    Title_Sprite->runAction(Idle_Hops(2.0f, 2, 0));

    Play_Button = Add_Sprite(this, "MS_Play.png", "Play_Button");
    Play_Button->setPosition(X * 126, Y * 614);
    Play_Button->setScale(0, 0);
    Play_Button->runAction(Button_ScaleTo(1.0f, 1.0f));
    // Squashes narrow and tall, then full width and low, then back to normal: 0.6 s of movement in
    // a 4.6 s cycle. The first 2 s delay lets the 1 s growth from zero finish before this sets the
    // scale as well.
    Play_Button->runAction(fw::repeatForever(fw::sequence(
        fw::delay(2.0f), fw::scaleTo(0.2f, X * 0.9f, Y * 1.1f * Scale_XY), fw::scaleTo(0.2f, X, Y * 0.9f * Scale_XY),
        Button_ScaleTo(0.2f, 1.0f), fw::delay(1.0f), fw::delay(1.0f))));

    Sound_Button = Add_Sprite(this, "MS_Saund_On.png", "Sound_Button");
    Sound_Button->setPosition(X * 1000, Y * 705);
    Set_Button_Scale(Sound_Button);
    // The button is created with the "on" picture, so a choice of silence kept in isMusic has to
    // be applied again at each build.
    if (isMusic == 0) Show_Sound(Sound_Button, false);
    Sound_Button->runAction(fw::spawn(fw::easeBackInOut(fw::moveTo(1.0f, {X * 679, Y * 705})), entry()));
    Sound_Button->runAction(Idle_Hops(3.0f, 3, 0));

    Rate_Button = Add_Sprite(this, "MS_rate.png", "Rate_Button");
    Rate_Button->setPosition(X * 1000, Y * 583);
    Set_Button_Scale(Rate_Button);
    Rate_Button->runAction(
        fw::sequence(fw::delay(1.0f), fw::spawn(fw::easeBackInOut(fw::moveTo(1.0f, {X * 585, Y * 583})), entry())));
    // The first hop comes at 3 s, after the delayed entry has ended at 2 s; an earlier hop would
    // overlap the move.
    Rate_Button->runAction(Idle_Hops(3.0f, 3, 4.0f));

    MoreApps_Button = Add_Sprite(this, "Btn_MoreApps.png", "MoreApps_Button");
    MoreApps_Button->setPosition(X * 1000, Y * 496);
    Set_Button_Scale(MoreApps_Button);
    MoreApps_Button->runAction(
        fw::sequence(fw::delay(2.0f), fw::spawn(fw::easeBackInOut(fw::moveTo(1.0f, {X * 687, Y * 496})), entry())));
    MoreApps_Button->runAction(Idle_Hops(3.0f, 3, 3.0f));

    Play_Particle = add(fw::ParticleSystem::create("play_particle.plist"), 10);
    Play_Particle->setName("Play_Particle");
    Park(Play_Particle);
    Play_Particle->setScale(POS_AVG());
    Play_Particle->stopSystem();

    Start_Vocal();
    Ads::Show("home");
    // Touch returns after 1 s, while the rate and more-apps buttons are still on their way until 2
    // s and 3 s; the hit tests use their current boxes.
    Build_Epilogue();
    return true;
}

bool Main_Screen::Ready(fw::Sprite* s) const {
    return s->getBoundingBox().containsPoint(Touch_Point) && s->getOpacity() == 255;
}

// `then` has to call Touch_Enable, as nothing here lifts the lock. It runs 0.4 s after the tap,
// just before the last step sets the opacity back to 255.
void Main_Screen::Press_Service_Button(fw::Sprite* button, void (Main_Screen::*then)()) {
    Touch_Disable();
    Tap_Sound();
    button->setOpacity(250);
    button->runAction(fw::sequence(Button_ScaleTo(0.2f, 0.9f), Button_ScaleTo(0.2f, 1.0f),
                                   fw::call([this, then] { (this->*then)(); }), fw::fadeTo(0, 255)));
}

// The order of the tests decides where boxes overlap. A busy button fails Ready, so its touch
// falls through to the later tests. Play needs no opacity mark, because its tap turns touch off.
bool Main_Screen::onTouchBegan(fw::Touch*, fw::Event*) {
    if (Ready(Sound_Button)) {
        Tap_Sound();
        Sound_Button->setOpacity(250);
        Sound_Button->runAction(fw::sequence(Button_ScaleTo(0.1f, 0.9f), Button_ScaleTo(0.1f, 1.0f), fw::fadeTo(0, 255)));
        isMusic = isMusic == 1 ? 0 : 1;
        Show_Sound(Sound_Button, isMusic == 1);
    } else if (Ready(Rate_Button)) {
        Press_Service_Button(Rate_Button, &Main_Screen::RateView);
    } else if (Ready(MoreApps_Button)) {
        Press_Service_Button(MoreApps_Button, &Main_Screen::MoreApp);
    } else if (Play_Button->getBoundingBox().containsPoint(Touch_Point)) {
        Tap_Sound();
        Touch_Disable();
        Play_Effect("Correct Put.mp3");
        Play_Particle->setPosition(Play_Button->getPosition());
        Play_Particle->resetSystem();
        Play_Button->runAction(
            fw::sequence(fw::jumpBy(1.0f, {0, 0}, 10, 2), fw::call([this] { ReplaceScene(); })));
    } else if (Ready(Title_Sprite)) {
        Title_Sprite->setOpacity(250);
        Start_Vocal();
        Title_Sprite->runAction(fw::sequence(Button_ScaleTo(0.1f, 0.9f), Button_ScaleTo(0.1f, 1.0f), fw::fadeTo(0, 255)));
    }
    return true;
}

void Main_Screen::RateView() {
    Touch_Enable();
    Ads::Rate_Prompt();
}

void Main_Screen::MoreApp() {
    Touch_Enable();
    Ads::Open_Store_Page();
}

// The argument is evaluated first, so the whole mode selection is built before the fade is asked
// for.
void Main_Screen::ReplaceScene() { Fade_To(Level_Screen::createScene()); }

}  // namespace frostwick
