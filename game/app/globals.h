// Process-wide values that outlive a scene. They live in memory only and start
// from their defaults when the process starts; nothing is ever saved.
#pragma once

#include <cstdint>

#include "engine/geom.h"

namespace frostwick {

class Hand_Indication;

// The logical window every scene is laid out in (portrait).
constexpr fw::Size kDesign_Size{768, 1024};

extern std::int32_t isMusic;  // 1 = sound on, 0 = sound off (main menu's sound button)
extern float Scale_XY;        // extra vertical factor for menu and decoration buttons
extern bool isIphon5;         // one of the small/tall display classes (see AppDelegate)
extern bool isIphon;          // the 960x640 class

// Guidance overlays of the stages: non-owning, stale once their scene is gone,
// rewritten by every build of their scene.
extern Hand_Indication* hnd_CMP1;  // Cake_Making
extern Hand_Indication* hnd_CMP2;  // Process_2
extern Hand_Indication* hnd_BFV;   // Bowl_Fill_View
extern Hand_Indication* hnd_OV;    // Oven_View
extern Hand_Indication* hnd_CA;    // Cake_Arrage
extern Hand_Indication* hnd_DV[3]; // Decoration_View (entries 0 and 1)

// Puts every value back to its process-start default. A real run never needs it
// (one process, one launch); tests call it between launches.
void Reset_Process_Values();

}  // namespace frostwick
