// `Cake_Arrage`: the layering stage. The three baked cakes come in one at a
// time in their molds from the right; a tap on the mold sets its cake on the
// plate (bottom cake first), then the coloring pen comes in and the child rubs
// it over the cake until that cake's color layer has faded in. After the third
// layer the stage hands over to `Decoration_View` by itself.
//
// State kept in sprite properties:
//   Mold_Sprite[i] opacity   254 not tappable (sliding in, after the tap), 255 ready
//   Pen_Sprite opacity       254 until its first arrival, 255 from then on
//   Color_Layer[i] opacity   0.. counts the strokes, up to 251; 255 = layer done
//   Cake_Sprite[i]           landed on the plate: opaque with its flight over
// A layer takes colour only over a cake that has landed, and never from a pen
// caught on its way out after the layer before.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/node.h"
#include "game/scenes/Scene_Base.h"

namespace frostwick {

class Cake_Arrage : public Scene_Base<Cake_Arrage> {
public:
    static constexpr int kReady = 255;       // mold may be tapped / pen may be picked
    static constexpr int kLocked = 254;      // mold or pen does nothing yet
    static constexpr int kLayer_Done = 255;  // color layer finished
    static constexpr int kLast_Stroke = 252; // strokes count while the layer is at or below this
    static constexpr int kLayer_Full = 250;  // a layer above this is done

    // Where `NextScen` goes.
    static std::shared_ptr<fw::Scene> Next_Scene();

    bool init() override;
    // The pictures it loads, and those decoded ahead while it runs.
    static Pictures Scene_Pictures();
    static Pictures Next_Pictures();
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;
    void onTouchMoved(fw::Touch* touch, fw::Event* event) override;
    void onTouchEnded(fw::Touch* touch, fw::Event* event) override;

    // Ends the short lock on the pen sound.
    void Sound_Allow() { Sound_Lock = false; }

    // Fixed places of the stage (design frame, times POSX / POSY when used).
    static fw::Vec2 Mold_Arrival();
    static fw::Vec2 Mold_Exit();
    static fw::Vec2 Pen_Rest();
    static fw::Vec2 Pen_Exit();
    // Where the pen's tip sits, from the point under the finger.
    static fw::Vec2 Probe_Offset();
    // Where the finger holds the pen for its tip to be on the middle of layer i.
    fw::Vec2 Colour_Point(int i) const;
    // Cake i lies on the plate, its flight and growth over.
    bool Cake_Landed(int i) const;

    // The step due now as the hand shows it: a tap on the mold that is ready, or
    // the pen from its rest onto the layer of a cake that has landed.
    Hint Next_Hint() const;
    bool Carrying() const { return Is_Dragging; }

    fw::Vec2 Stack_Pos[5];
    fw::Sprite* BG_Sprite = nullptr;
    fw::Sprite* Cake_Mandala = nullptr;
    fw::Sprite* Cake_Sprite[5] = {};
    fw::Sprite* Color_Layer[5] = {};
    std::int32_t Mold_Index = 0;
    std::int32_t Layer_Index = 0;
    fw::Sprite* Mold_Sprite[5] = {};
    fw::Sprite* Mold_Baked[5] = {};
    fw::Sprite* Mold_Front[5] = {};
    bool Is_Dragging = false;
    fw::Sprite* Pen_Sprite = nullptr;
    fw::Sprite* Pen_Tip = nullptr;
    bool Sound_Lock = false;
    fw::Sprite* Back_Button = nullptr;
    // The pen is on its way out after a layer; a pen caught then colours nothing
    // until it is let go.
    bool Pen_Leaving = false;
    bool Pen_Spent = false;

private:
    void Tap_Mold(int i);
    void Stroke();
    void Layer_Done(int i);
    // Mold i slides to its arrival place and becomes ready there.
    void Bring_Mold(int i);
};

}  // namespace frostwick
