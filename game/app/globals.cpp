/*
 * Holds the process-wide values and their reset. The defaults stand both in the definitions and in
 * Reset_Process_Values, so a change must be made in both.
 */
#include "game/app/globals.h"

namespace frostwick {

std::int32_t isMusic = 1;
float Scale_XY = 1.0f;
bool isIphon5 = false;
bool isIphon = false;

Hand_Indication* hnd_CMP1 = nullptr;
Hand_Indication* hnd_CMP2 = nullptr;
Hand_Indication* hnd_BFV = nullptr;
Hand_Indication* hnd_OV = nullptr;
Hand_Indication* hnd_CA = nullptr;
Hand_Indication* hnd_DV[3] = {nullptr, nullptr, nullptr};

void Reset_Process_Values() {
    isMusic = 1;
    Scale_XY = 1.0f;
    isIphon5 = false;
    isIphon = false;
    // Only forgotten, not deleted: these pointers own nothing.
    hnd_CMP1 = hnd_CMP2 = hnd_BFV = hnd_OV = hnd_CA = nullptr;
    for (auto*& h : hnd_DV) h = nullptr;
}

}  // namespace frostwick
