// `Oven_View`: the baking stage. Three filled molds are dragged into the open
// oven, one per shelf; the switch turns it on for a three-second bake; the switch
// turns it off again, the door opens and the stage hands over to `Cake_Arrage`.
//
// The stage keeps its state in sprite properties:
//   Drag_Mold opacity  255 waiting, 254 dragged, 253 dropped / refilling / done
//   Drag_Mold tag      molds placed so far (0..3), the next Oven_Mold to show
//   Switch opacity     254 inert, 255 may be switched on, 253 may be switched off
#pragma once

#include <memory>

#include "engine/node.h"
#include "game/scenes/Scene_Base.h"

namespace frostwick {

class Oven_View : public Scene_Base<Oven_View> {
public:
    bool init() override;
    // The pictures it loads, and those decoded ahead while it runs.
    static Pictures Scene_Pictures();
    static Pictures Next_Pictures();
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;
    void onTouchMoved(fw::Touch* touch, fw::Event* event) override;
    void onTouchEnded(fw::Touch* touch, fw::Event* event) override;

    // The bake: lights walk 1 -> 2 -> 3, the door glows up, Done_Cake at 3 s.
    void StartAnimation();
    // End of the bake: baked cakes in the molds, the switch may be turned off.
    void Done_Cake();

    // Where `NextScen` goes.
    static std::shared_ptr<fw::Scene> Next_Scene();

    // The step due now as the hand shows it: the waiting mold into the oven, or
    // the switch that may be turned.
    Hint Next_Hint() const;
    bool Carrying() const { return Drag_Mold->getOpacity() == kDragged; }

    fw::Sprite* BG_Sprite = nullptr;
    fw::Sprite* Oven_Sprite = nullptr;
    fw::Sprite* Oven_Frame_2 = nullptr;
    fw::Sprite* Oven_Frame_1 = nullptr;
    fw::Sprite* Oven_Light[3] = {};
    fw::Sprite* Switch_Sprite = nullptr;
    fw::Sprite* Door_Sprite = nullptr;
    fw::Sprite* Oven_Mold[3] = {};    // 0 bottom shelf, 1 middle, 2 top
    fw::Sprite* Oven_Liquid[3] = {};  // child of the mold of the same index
    fw::Sprite* Oven_Front[3] = {};   // child of the mold of the same index
    fw::Sprite* Drag_Mold = nullptr;
    fw::Sprite* Drag_Liquid = nullptr;
    fw::Sprite* Drag_Front = nullptr;
    fw::Sprite* Back_Button = nullptr;

    // Marker opacities.
    static constexpr int kReady = 255;     // mold waiting / switch may be turned on
    static constexpr int kDragged = 254;   // mold carried by the finger
    static constexpr int kInert = 254;     // switch does nothing
    static constexpr int kPlaced = 253;    // mold dropped / switch may be turned off

private:
    // The touch in the oven's own coordinates (where the switch's box lives).
    fw::Vec2 Oven_Point() const;
    void Place_Mold();
    void Blink_On_Switch();
};

}  // namespace frostwick
