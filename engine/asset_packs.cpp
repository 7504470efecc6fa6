// Asset packs: one process-wide answer, plain files unless the platform sets one.
#include "asset_packs.h"

namespace fw {

// Not owned: whoever sets it must keep the object alive until another, or null, is set.
static AssetPacks* gPacks = nullptr;

void setAssetPacks(AssetPacks* packs) { gPacks = packs; }
AssetPacks* assetPacks() { return gPacks; }

PackState packState(const std::string& name) { return gPacks ? gPacks->state(name) : PackState::Here; }

// A failure settles the answer at once, while Coming is only remembered, since a later name may
// still have failed. An empty list gives Here.
PackState AssetPacks::stateOfAll(const std::vector<std::string>& names) {
    PackState all = PackState::Here;
    for (const std::string& n : names) {
        const PackState s = state(n);
        if (s == PackState::Failed) return s;
        if (s == PackState::Coming) all = s;
    }
    return all;
}

PackState packState(const std::vector<std::string>& names) {
    return gPacks ? gPacks->stateOfAll(names) : PackState::Here;
}

void packNeeded(const std::string& name) {
    if (gPacks) gPacks->needed(name);
}

}  // namespace fw
