// `Bowl_Fill_View`: the mold-filling stage. The child drags the bowl of batter
// over the first mold; the bowl then pours into all three molds by itself, one
// after the other, leaves to the right and the stage hands over to `Oven_View`.
//
// The bowl's opacity is its state: 255 ready to be picked, 254 used (pouring).
#pragma once

#include <memory>

#include "engine/node.h"
#include "game/scenes/Scene_Base.h"

namespace frostwick {

class Bowl_Fill_View : public Scene_Base<Bowl_Fill_View> {
public:
    // Marker opacities of the bowl.
    static constexpr int kReady = 255;
    static constexpr int kUsed = 254;

    // Where `NextScen` goes.
    static std::shared_ptr<fw::Scene> Next_Scene();

    bool init() override;
    // The pictures it loads, and those decoded ahead while it runs.
    static Pictures Scene_Pictures();
    static Pictures Next_Pictures();
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;
    void onTouchMoved(fw::Touch* touch, fw::Event* event) override;
    void onTouchEnded(fw::Touch* touch, fw::Event* event) override;

    // The step due now as the hand shows it: the ready bowl onto the first mold.
    Hint Next_Hint() const;
    bool Carrying() const { return Is_Dragging; }

    fw::Sprite* BG_Sprite = nullptr;
    fw::Sprite* Star_Bowl = nullptr;    // dragged; parent of the three below
    fw::Sprite* Star_Shadow = nullptr;  // hidden while the bowl is carried
    fw::Sprite* Star_Liquid = nullptr;  // shrinks as the molds fill
    fw::Sprite* Star_Front = nullptr;   // drawn over the batter
    bool Is_Dragging = false;
    // Entries 0..2 are the three molds; 3..4 stay null.
    fw::Sprite* Mold_Sprite[5] = {};
    fw::Sprite* Mold_Liquid[5] = {};  // child of Mold_Sprite[i], grows from 0
    fw::Sprite* Mold_Front[5] = {};   // child of Mold_Sprite[i], over the batter
    fw::Sprite* Mold_Shadow[5] = {};  // child of Mold_Sprite[i], behind it
    fw::Sprite* Pour_Stream[5] = {};  // shown only while mold i fills
    fw::Sprite* Back_Button = nullptr;

private:
    // Where the bowl rests, and slides back to after a miss.
    static fw::Vec2 Bowl_Rest();
    // The bowl tilts over each mold, fills it, and leaves the window.
    void Pour_Sequence();
    void Pour_Into(int i);
    void End_Pour(int i);
};

}  // namespace frostwick
