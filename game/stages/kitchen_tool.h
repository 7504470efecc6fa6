// What the kitchen stages share about their tools: the pick test, the drop test
// on the bowl, the slide back after a miss, the bowl's layers growing in and
// being stirred, the looped sounds a stage has to stop when the child leaves
// it, and the touch area of a control too small for a finger.
//
// Every test reads the boxes as the engine reports them (parent coordinates of
// the tool, which is the stage layer's for the tools), so they keep working on
// a layer moved and squeezed by the tall-display fit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/geom.h"
#include "engine/node.h"

namespace frostwick {

// A new sprite of `file` added to `parent` at z, named after its member.
fw::Sprite* Add_Picture(fw::Node* parent, const std::string& file, const std::string& name, int z = 0);
// The same, placed at the middle of the parent's picture, so that it covers it exactly.
fw::Sprite* Add_Centred(fw::Node* parent, const std::string& file, const std::string& name, int z = 0);

// Node names of array members: "Mold_Sprite[2]", "Sub_Frame[1][4]".
std::string Indexed(const char* member, int i);
std::string Indexed(const char* member, int i, int j);

// `p` (a point in the layer) lies inside the node's box.
bool Touched(const fw::Node* node, fw::Vec2 p);

// A tool is ready: `hit` at marker opacity 255 and `idle` without running
// actions. `idle` is the sprite that would be carried when it is not the one
// touched (the flour shovel of the bag).
bool Ready(const fw::Node* hit, const fw::Node* idle);
inline bool Ready(const fw::Node* tool) { return Ready(tool, tool); }
// A tool may be picked: `p` inside `hit`'s box and the tool ready.
bool Can_Pick(const fw::Node* hit, fw::Vec2 p, const fw::Node* idle);
inline bool Can_Pick(const fw::Node* tool, fw::Vec2 p) { return Can_Pick(tool, p, tool); }
// The node's place lies in the window (a tool waiting off screen does not).
bool On_Screen(const fw::Node* node);

// Where a finger works a small control: its box grown by up to kFinger_Reach on
// each side, never past half-way to a neighbour facing that side, then widened
// on the free sides to kFinger_Size in each direction. The picture is untouched.
constexpr float kFinger_Reach = 16;
constexpr float kFinger_Size = 64;
fw::Rect Finger_Area(const fw::Rect& box, const std::vector<fw::Rect>& neighbours);

// The drop test: any overlap of the carried sprite's box with the target's.
bool Dropped_On(const fw::Node* carried, const fw::Node* target);

// A drop that missed: z 1 and a 0.2 s slide back to `rest`, then `then`.
void Snap_Back(fw::Node* tool, fw::Vec2 rest, std::function<void()> then = {});

// A layer of the bowl appears: after `delay`, it grows to the mean factor while
// it fades in, both over `seconds`.
fw::ActionPtr Grow_In(float delay, float seconds);

// The mixture in the bowl is stirred: it shows `frames` 2 s each while it turns
// a full circle every 2 s, `turns` times.
void Turn_Mixture(fw::Sprite* mixture, std::vector<std::string> frames, std::uint32_t turns);

// The looped effects a stage started. A stage's own sequence ends them with
// stopAllEffects; a stage left early stops them with Stop() when it is released.
class Stage_Loops {
public:
    // Plays `file` looped at pitch 1, pan 0, gain 1.
    void Play(const char* file);
    // Stops every loop started here that still plays.
    void Stop();

private:
    std::vector<unsigned> Ids;
};

}  // namespace frostwick
