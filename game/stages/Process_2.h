// `Process_2`: the batter stage. Sugar, vanilla, six butter pieces from the
// plate, three eggs, milk, the blender, the sprinkles and the spoon go into the
// flour bowl in that order; after the spoon has stirred, the stage hands over
// to `Bowl_Fill_View` by itself.
//
// Tools follow the marker-opacity convention (255 ready, 254 locked); the eggs
// are ready while shown. A tool with actions running cannot be picked; for the
// eggs that test is on `Egg_Crack`, the one sprite that carries every egg.
#pragma once

#include <cstdint>

#include "engine/particles.h"
#include "game/scenes/Scene_Base.h"
#include "game/stages/kitchen_tool.h"

namespace frostwick {

class Process_2 : public Scene_Base<Process_2> {
public:
    // Tool codes kept in `Selected_Tool`, in the order of the steps.
    enum Tool : std::int32_t {
        Tool_None = 0,
        Tool_Sugar = 1,
        Tool_Vanilla = 2,
        Tool_Butter = 3,
        Tool_Egg = 4,
        Tool_Milk = 5,
        Tool_Blender = 6,
        Tool_Sprinkle = 7,
        Tool_Spoon = 8,
    };

    static std::shared_ptr<fw::Scene> Next_Scene();

    bool init() override;
    // The pictures it loads, and those decoded ahead while it runs.
    static Pictures Scene_Pictures();
    static Pictures Next_Pictures();
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;
    void onTouchMoved(fw::Touch* touch, fw::Event* event) override;
    void onTouchEnded(fw::Touch* touch, fw::Event* event) override;

    // After the sixth butter piece: clears the table and brings the eggs home.
    void Next_Tool();
    // Cracks the carried egg and grows the egg in the bowl.
    void Egg_Animation();
    // The blender's batter replaces everything in the bowl.
    void Mix_Animation();
    // The sprinkle shower into the bowl.
    void Sparkel_Put();
    // The spoon stirs the sprinkles in.
    void Mix_StarAnimation();
    // A loop still playing when the scene is released stops with it.
    void onExit() override;

    // The step due now as the hand shows it: the ready tool on screen (or an egg
    // at home) into the bowl; none while the tools are on their way.
    Hint Next_Hint() const;
    bool Carrying() const { return Is_Dragging; }

    fw::Vec2 Butter_Pos[10];
    fw::Vec2 Egg_Pos[10];
    fw::Sprite* BG_Sprite = nullptr;
    fw::Sprite* Bowl_Sprite = nullptr;
    fw::Sprite* Flour_Layer = nullptr;
    fw::Sprite* Sugar_Layer = nullptr;
    fw::Sprite* Vanilla_Layer = nullptr;
    fw::Sprite* Butter_Layer[10] = {};
    fw::Sprite* Egg_Layer = nullptr;
    fw::Sprite* Milk_Layer = nullptr;
    fw::Sprite* Batter_Sprite = nullptr;
    fw::Sprite* Mix_Star_Sprite = nullptr;
    std::int32_t Butter_Count = 0;
    std::int32_t Egg_Index = 0;
    std::int32_t Egg_Count = 0;
    bool Is_Dragging = false;
    std::int32_t Selected_Tool = Tool_None;
    fw::Sprite* Butter_Plate = nullptr;
    fw::Sprite* Vanilla_Bottle = nullptr;
    fw::Sprite* Sugar_Pack = nullptr;
    fw::Sprite* Butter_Piece = nullptr;
    fw::Sprite* Egg_Crack = nullptr;
    fw::Sprite* Egg_Sprite[5] = {};
    fw::Sprite* Egg_Shadow[5] = {};
    fw::Sprite* Milk_Pour = nullptr;
    fw::Sprite* Milk_Bottle = nullptr;
    fw::ParticleSystem* Vanilla_Drops = nullptr;
    fw::Sprite* Blender_Sprite = nullptr;
    fw::Sprite* Blender_Blade = nullptr;
    fw::Sprite* Sprinkle_Bowl = nullptr;
    fw::Sprite* Sprinkle_Shadow = nullptr;
    fw::Sprite* Spoon_Sprite = nullptr;
    fw::Sprite* Back_Button = nullptr;

private:
    // The sprite that follows the finger for `Selected_Tool`.
    fw::Node* Carried() const;
    // The common part of a pick: sound, hand away, carrying `tool`, raised.
    void Pick(Tool tool, fw::Node* raise);
    void Accept_Drop();
    void Snap_Back_Tool();
    void Sugar_Step();
    void Vanilla_Step();
    void Butter_Step();
    void Egg_Step();
    void Milk_Step();
    void Blender_Step();
    void Sprinkle_Step();
    void Spoon_Step();

    Stage_Loops Loops;
};

}  // namespace frostwick
