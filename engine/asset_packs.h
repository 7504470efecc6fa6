// Asset packs: the browser build downloads its assets in packs, in the order the game
// is played, so a file may not be here yet. The page (or a test) answers for the packs
// through an AssetPacks; with none set, as on the desktop and headless, every file is
// always here. A pack arrives whole or not at all, and in its turn: when the pack holding
// a file is here, so are all the packs before it.
#pragma once

#include <string>
#include <vector>

namespace fw {

enum class PackState {
    Here,    // the file's pack has arrived (or the file is in no pack)
    Coming,  // still downloading
    Failed,  // missing, damaged, cut short or offline: it will not come on this visit
};

class AssetPacks {
public:
    virtual ~AssetPacks() = default;
    // The state of the pack holding `name`.
    virtual PackState state(const std::string& name) = 0;
    // The state of the lot, as packState(names) gives it. An answer from elsewhere (the
    // page) may take one question for all of them rather than one a file.
    virtual PackState stateOfAll(const std::vector<std::string>& names);
    // The game cannot go on without `name`, whose pack failed: the page says so.
    virtual void needed(const std::string& name) { (void)name; }
    // Every asset name the engine opens (assetPath()), as it opens it.
    virtual void opening(const std::string& name) { (void)name; }
};

// The packs the engine asks; null (the default) for plain files. Not owned.
void setAssetPacks(AssetPacks* packs);
AssetPacks* assetPacks();

// The state of the pack holding `name` (Here without packs).
PackState packState(const std::string& name);
// The state of the lot: Failed if any is, else Coming if any is, else Here.
PackState packState(const std::vector<std::string>& names);
// The game waits on `name`, whose pack failed.
void packNeeded(const std::string& name);

}  // namespace fw
