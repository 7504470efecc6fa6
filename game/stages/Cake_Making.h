// `Cake_Making`: the dry-ingredient stage. Three scoops of flour from the bag,
// the salt, the baking powder, then the mixing hand stirs the bowl and the
// stage hands over to `Process_2` by itself.
//
// Tools follow the marker-opacity convention: 255 ready, 254 locked, 253 done
// (the flour bag after the third scoop); a tool with actions running cannot be
// picked either.
#pragma once

#include <cstdint>

#include "engine/particles.h"
#include "game/scenes/Scene_Base.h"
#include "game/stages/kitchen_tool.h"

namespace frostwick {

class Cake_Making : public Scene_Base<Cake_Making> {
public:
    // Tool codes kept in `Selected_Tool`, in the order of the steps.
    enum Tool : std::int32_t { Tool_None = 0, Tool_Flour = 1, Tool_Salt = 2, Tool_Baking = 3, Tool_Mix = 4 };

    static std::shared_ptr<fw::Scene> Next_Scene();

    bool init() override;
    // The pictures it loads, and those decoded ahead while it runs.
    static Pictures Scene_Pictures();
    static Pictures Next_Pictures();
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;
    void onTouchMoved(fw::Touch* touch, fw::Event* event) override;
    void onTouchEnded(fw::Touch* touch, fw::Event* event) override;

    // Sends the used tools away and brings the mixing hand.
    void Next_Tool();
    // Swaps the three heaps for the stirred mixture and turns it.
    void Mix_Animation();
    // A loop still playing when the scene is released stops with it.
    void onExit() override;

    // The step due now as the hand shows it: the ready tool into the bowl (none
    // while the tools are on their way).
    Hint Next_Hint() const;
    bool Carrying() const { return Is_Dragging; }

    bool Is_Dragging = false;
    std::int32_t Selected_Tool = Tool_None;
    fw::Sprite* BG_Sprite = nullptr;
    fw::Sprite* Bowl_Sprite = nullptr;
    fw::Sprite* Flour_Layer = nullptr;
    fw::Sprite* Salt_Layer = nullptr;
    fw::Sprite* BakingPowder_Layer = nullptr;
    fw::Sprite* Mix_Layer = nullptr;
    fw::Sprite* Flour_Bag = nullptr;
    fw::Sprite* Flour_Shovel = nullptr;
    fw::Sprite* Shovel_Flour = nullptr;
    fw::Sprite* Baking_Bowl = nullptr;
    fw::Sprite* Baking_Powder = nullptr;
    fw::Sprite* Baking_Upper = nullptr;
    fw::Sprite* Baking_Shadow = nullptr;
    fw::Sprite* Salt_Pack = nullptr;
    fw::ParticleSystem* Pour_Particle = nullptr;
    fw::Sprite* Mix_Hand = nullptr;
    std::int32_t Scoop_Count = 0;
    fw::Sprite* Back_Button = nullptr;

private:
    // The sprite that follows the finger for `Selected_Tool`.
    fw::Node* Carried() const;
    void Pick(Tool tool);
    void Flour_Step();
    void Salt_Step();
    void Baking_Step();
    void Mix_Step();

    Stage_Loops Loops;
};

}  // namespace frostwick
