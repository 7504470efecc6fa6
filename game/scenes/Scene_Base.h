// The pattern every scene of the game follows, written once.
//
//   class Main_Screen : public Scene_Base<Main_Screen> { ... };
//
// gives the scene:
//   - create() / createScene(): build the layer (null when init() fails) and
//     wrap it in an engine scene as its only child;
//   - Build_Epilogue(): the end of every build (key input armed 2 s later, the
//     one-touch listener, touch off now and on again 1 s later);
//   - the touch prologue: before each of onTouchBegan/Moved/Ended runs,
//     `Touch_Point` holds the touch in the layer's own coordinates, and before
//     onTouchEnded the position debug line has been written;
//   - `Touch_Enable`, `Touch_Disable`, `Tap_Sound`, `Entry_Sound`, `Start_Vocal`,
//     `KeyBackON`, `appriciation`, `BackSeen`, `NextScen`;
//   - Hold_Touch(s): touch off now and on again s seconds later, unless the
//     scene has switched it in between;
//   - the back key, reacting as the scene's kBack_Key says;
//   - a scene may declare its own `BackSeen` (ending with Scene_Base's) to add
//     to its leaving; the back key and the back button call the scene's one;
//   - for the stages: Add_Guidance() for the `Hand_Indication` overlay and the
//     mirrored back button (Add_Back_Button / Press_Back_Button);
//   - the hint that comes back (Watch_Hints): a stage that says what its next
//     step is (`Hint Next_Hint() const`), whether the child carries a tool
//     (`bool Carrying() const`) and when the child gets on (Progress()) has the
//     hand show that step again after kHint_Wait seconds without progress;
//   - no touch is taken while the scene is still fading in.
//
// A scene customises it with static members (all optional):
//   static constexpr const char* kEntry_Sound = "Tool entry.mp3";  // default ""
//   static constexpr const char* kStart_Vocal = "...";              // default ""
//   static constexpr Back_Key kBack_Key = Back_Key::Level;          // default Stage
//   static std::shared_ptr<fw::Scene> Next_Scene();  // stages with a `NextScen`
// and a Level scene provides ReplaceHome(). Every scene lists its pictures:
//   static Pictures Scene_Pictures();   // all it loads in its build and play, held
//                                       // from its build on (decoded with it)
//   static Pictures Chosen_Pictures();  // loaded only as the child chooses them, on
//                                       // demand (default none)
//   static Pictures Next_Pictures();    // decoded ahead once its fade-in is over: the
//                                       // scenes it goes to next
// In the browser a scene's files may still be downloading (engine/asset_packs.h): the
// next stage and the pictures decoded ahead wait for them (When_Here).

#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/action.h"
#include "engine/asset_packs.h"
#include "engine/engine.h"
#include "engine/events.h"
#include "engine/node.h"
#include "game/app/layout.h"
#include "game/overlay/Hand_Indication.h"

namespace frostwick {

// What the back key does in a scene.
enum class Back_Key {
    Stage,  // `BackSeen`, touch off, key input off
    Level,  // touch off, key input off, ReplaceHome
    Menu,   // end the engine, touch off, key input off
};

// Plays an effect once at pitch 1, pan 0, gain 1 (the empty name plays nothing).
void Play_Effect(const char* file);
// Random praise: logs "Appriciation...." and plays one of seven voices.
void Play_Appreciation();
using Pictures = std::vector<std::string>;
// The seven voices Play_Appreciation picks from.
std::vector<std::string> Praise_Sounds();
// The lists one after the other.
Pictures Join(std::initializer_list<Pictures> lists);
// The pattern's pictures numbered from `first` to `last` ("PA_Mold_%d.png", 1, 3).
Pictures Numbered(const char* pattern, int first, int last);

// The scene class whose build runs now (null between builds): the pictures asked
// for meanwhile are that scene's.
inline const std::type_info* Scene_In_Build = nullptr;

// Replaces the running scene with a 1 s fade through black.
void Fade_To(std::shared_ptr<fw::Scene> next);
// The engine scene holding `layer` is being left (fw::Scene::markLeft()).
void Mark_Left(fw::Node* layer);
// The mode selection's scene (what every stage's `BackSeen` goes to), and its pictures.
std::shared_ptr<fw::Scene> Level_Scene();
Pictures Level_Pictures();
// The pictures every stage has: the guidance overlay's and the back button's.
Pictures Stage_Pictures();

template <class T>
class Scene_Base : public fw::Layer {
public:
    static constexpr const char* kEntry_Sound = "";
    static constexpr const char* kStart_Vocal = "";
    static constexpr Back_Key kBack_Key = Back_Key::Stage;
    static Pictures Chosen_Pictures() { return {}; }

    // A built scene object, or null when its build failed. It holds its pictures from
    // here on, and has those of the scenes that may follow decoded once it is shown.
    static std::shared_ptr<T> create() {
        const std::type_info* outer = Scene_In_Build;
        Scene_In_Build = &typeid(T);
        std::shared_ptr<T> scene = fw::makeNode<T>();
        if (scene) {
            for (const std::string& file : T::Scene_Pictures())
                scene->Held_Pictures.push_back(fw::textures().get(file));
            scene->Prefetch_When_Shown();
        }
        Scene_In_Build = outer;
        return scene;
    }

    // An engine scene holding a new scene object as its only child.
    static std::shared_ptr<fw::Scene> createScene() {
        auto scene = fw::Scene::create();
        scene->add(create());
        return scene;
    }

    // The dispatcher is shared by every scene: off holds back touches and keys everywhere.
    void Touch_Enable() {
        ++Touch_Switches;
        fw::events().setEnabled(true);
    }
    void Touch_Disable() {
        ++Touch_Switches;
        fw::events().setEnabled(false);
    }
    // Touch off now and on again `seconds` later, unless this scene has switched
    // it since (a newer lock, such as an arrow's pulse, is not cut short).
    void Hold_Touch(float seconds) {
        Touch_Disable();
        const unsigned mark = Touch_Switches;
        scheduleOnce([this, mark] {
            if (Touch_Switches == mark) Touch_Enable();
        }, seconds);
    }
    void Tap_Sound() { Play_Effect("tap button.mp3"); }
    void Entry_Sound() { Play_Effect(T::kEntry_Sound); }
    void Start_Vocal() { Play_Effect(T::kStart_Vocal); }
    void KeyBackON() { setKeypadEnabled(true); }
    void appriciation() { Play_Appreciation(); }
    // Fades to `next`. Asked for while another fade is still running (a back press during
    // this scene's own fade-in), it waits for that fade to end; a scene being faded out is
    // released before then, and its wait with it.
    void Fade_When_Free(std::shared_ptr<fw::Scene> next) {
        if (!fw::director().isInTransition()) {
            Fade_To(std::move(next));
            return;
        }
        scheduleOnce([this, next] { Fade_When_Free(next); }, 0.1f);
    }
    void BackSeen() { Fade_When_Free(Level_Scene()); }
    // A back press that was accepted wins over a hand-over due before its pulse ends.
    // The next stage is built once its pictures are here.
    void NextScen() {
        When_Here(T::Next_Pictures(), [this] {
            if (!Going_Back) Fade_When_Free(T::Next_Scene());
        });
    }

    // Runs `go` once every file of `files` is here: at once with plain files; in the
    // browser, looking again every 0.1 s until this scene is left.
    // A pack that failed stops it there (the page says so).
    void When_Here(Pictures files, std::function<void()> go) {
        switch (fw::packState(files)) {
        case fw::PackState::Here:
            go();
            return;
        case fw::PackState::Failed:
            for (const std::string& f : files)
                if (fw::packState(f) == fw::PackState::Failed) return fw::packNeeded(f);
            return;
        case fw::PackState::Coming:
            scheduleOnce([this, wanted = std::move(files), then = std::move(go)]() mutable {
                auto* scene = dynamic_cast<fw::Scene*>(getParent());
                if (!Going_Back && scene && !scene->isLeft()) When_Here(std::move(wanted), std::move(then));
            }, 0.1f);
            return;
        }
    }

    void onKeyReleased(int keyCode) override {
        if (keyCode != fw::kKeyBack) return;
        if constexpr (T::kBack_Key == Back_Key::Stage) {
            Back_Accepted();
            static_cast<T*>(this)->BackSeen();
            Touch_Disable();
            setKeypadEnabled(false);
        } else if constexpr (T::kBack_Key == Back_Key::Level) {
            Touch_Disable();
            setKeypadEnabled(false);
            static_cast<T*>(this)->ReplaceHome();
        } else {
            fw::director().end();
            Touch_Disable();
            setKeypadEnabled(false);
        }
    }

    // Seconds without progress, with touch on, before the hand shows the next step again.
    static constexpr float kHint_Wait = 6.0f;

    // The child got on with the stage (an ingredient in, a drop, a stroke of colour,
    // an item placed): the wait starts again, and a hint brought back stops.
    void Progress() {
        Hint_Idle = 0;
        if (Hint_Back && Hint_Hand && Hint_Hand->Hand_Busy()) Hint_Hand->HideHand();
        Hint_Back = false;
    }

    // Each frame while the hints are watched.
    void update(float dt) override { Hint_Tick(dt); }

    // The scene's touch handlers; `Touch_Point` is already set when they run.
    virtual bool onTouchBegan(fw::Touch*, fw::Event*) { return true; }
    virtual void onTouchMoved(fw::Touch*, fw::Event*) {}
    virtual void onTouchEnded(fw::Touch*, fw::Event*) {}

protected:
    // The scene's own pictures, all asked for at its build (the ones its play shows
    // later, such as animation frames, decode with the others).
    std::vector<std::shared_ptr<fw::Texture>> Held_Pictures;

    // Once this scene runs alone (its fade-in over, so its own pictures are mostly in,
    // and those of the scene before it gone), the pictures of the scenes it goes to
    // next are decoded ahead.
    // In the browser, only once they are here (never a placeholder for one still coming).
    void Prefetch_When_Shown() {
        scheduleOnce([this] {
            if (getParent() != fw::director().getRunningScene() || !fw::Engine::get().sceneSettled()) {
                Prefetch_When_Shown();
                return;
            }
            const Pictures next = T::Next_Pictures();
            const fw::PackState state = fw::packState(next);
            if (state == fw::PackState::Here)
                fw::textures().prefetch(next);
            else if (state == fw::PackState::Coming)
                Prefetch_When_Shown();
        }, 0.1f);
    }

    // Last touch point in this layer's coordinates.
    fw::Vec2 Touch_Point;
    // Back was pressed: the scene is on its way to the mode selection.
    bool Going_Back = false;
    // A back press was taken: from now on what the scene has under way moves on, but
    // starts no sound and calls no service (the engine drops them).
    void Back_Accepted() {
        Going_Back = true;
        Mark_Left(this);
    }
    // Counts this scene's own switches of touch input.
    unsigned Touch_Switches = 0;

    // Key input 2 s later, the touch listener, touch off now and on 1 s later.
    void Build_Epilogue() {
        scheduleOnce([this] { KeyBackON(); }, 2.0f);
        auto listener = fw::TouchListener::create();
        listener->onTouchBegan = [this](fw::Touch* t, fw::Event* e) {
            // Not seen yet: the touch is not taken, nor its moves and its end.
            if (fw::director().isInTransition()) return false;
            Touch_Prologue(t);
            return onTouchBegan(t, e);
        };
        listener->onTouchMoved = [this](fw::Touch* t, fw::Event* e) {
            Touch_Prologue(t);
            onTouchMoved(t, e);
        };
        listener->onTouchEnded = [this](fw::Touch* t, fw::Event* e) {
            Touch_Prologue(t);
            Log_Touch_Position(Touch_Point);
            onTouchEnded(t, e);
        };
        fw::events().addListenerWithSceneGraphPriority(listener, this);
        Hold_Touch(1.0f);
    }

    // View point -> drawing coordinates -> this layer's space.
    void Touch_Prologue(fw::Touch* t) {
        Touch_Point = convertToNodeSpace(fw::director().convertToGL(t->getLocationInView()));
    }

    // A stage's guidance overlay: stored in its `hnd_` slot, added at z 100 and
    // named after the slot (as dumps show it).
    Hand_Indication* Add_Guidance(Hand_Indication*& slot, const char* name) {
        slot = add(Hand_Indication::create(), 100);
        if (slot) slot->setName(name);
        return slot;
    }

    // From now on, the hand `hand` shows the stage's next step whenever the child has
    // made no progress for kHint_Wait s: counted while touch is on, the scene shown
    // and not leaving, no tool carried and the hand at rest. It plays until the
    // child acts (a pick hides the hand, Progress() stops it), and never over `back`.
    void Watch_Hints(Hand_Indication* hand, const fw::Node* back) {
        Hint_Hand = hand;
        Hint_Keep_Off = back;
        if (hand) scheduleUpdate();
    }
    // What a stage that watches its hints says (these defaults: nothing, never).
    Hint Next_Hint() const { return {}; }
    bool Carrying() const { return false; }

    // The stages' back button: "Btn_Next.png" mirrored left to right.
    // yFactor multiplies the vertical scale (Scale_XY in the decoration stage).
    fw::Sprite* Add_Back_Button(fw::Vec2 pos, float yFactor = 1.0f, int z = 10) {
        fw::Sprite* b = add(fw::Sprite::create("Btn_Next.png"), z);
        b->setName("Back_Button");
        b->setPosition(pos);
        b->setScale(-POSX(), POSY() * yFactor);
        return b;
    }

    // Tap on the back button: tap sound, touch off, pulse to 90 % and back
    // (0.2 s each, staying mirrored), then `BackSeen`.
    void Press_Back_Button(fw::Sprite* b, float yFactor = 1.0f) {
        Tap_Sound();
        Back_Accepted();
        Touch_Disable();
        b->runAction(fw::sequence(fw::scaleTo(0.2f, -POSX() * 0.9f, POSY() * 0.9f * yFactor),
                                  fw::scaleTo(0.2f, -POSX(), POSY() * yFactor),
                                  fw::call([this] { static_cast<T*>(this)->BackSeen(); })));
    }

    // `hint` keeps the hand off the back button all the way.
    bool Clear_Of_Back(const Hint& hint) const {
        return !Hint_Hand || !Hint_Keep_Off ||
               !Hint_Hand->Hand_Area(hint).intersectsRect(Hint_Keep_Off->getBoundingBox());
    }

private:
    Hand_Indication* Hint_Hand = nullptr;      // the overlay of this scene (watched hints only)
    const fw::Node* Hint_Keep_Off = nullptr;  // what the hand must never cover
    float Hint_Idle = 0;                       // seconds counted towards the next hint
    bool Hint_Back = false;                    // the hand plays a hint brought back by Hint_Tick

    void Hint_Tick(float dt) {
        if (!Hint_Hand) return;
        const T& stage = *static_cast<const T*>(this);
        if (stage.Carrying() || Hint_Hand->Hand_Busy()) {
            Hint_Idle = 0;
            return;
        }
        Hint_Back = false;
        // The clock stands while nothing can be done or seen: touch off, a fade, a
        // panel over the scene, the way back.
        fw::Director& d = fw::director();
        if (!fw::events().isEnabled() || d.isInTransition() || d.getOverlay() || Going_Back) return;
        Hint_Idle += dt;
        if (Hint_Idle < kHint_Wait) return;
        const Hint next = stage.Next_Hint();
        if (!next || !Clear_Of_Back(next)) return;
        Hint_Hand->Show(next);
        Hint_Back = true;
    }
};

}  // namespace frostwick
