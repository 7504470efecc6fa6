// The page's asset packs (web/index.html) as the engine's AssetPacks: the page knows
// which pack holds each file, which have arrived under /assets and which failed.
#include <emscripten.h>

#include <set>
#include <string>

#include "engine/asset_packs.h"
#include "engine/log.h"
#include "engine/platform/browser_packs.h"

namespace fw {
namespace {

// 0 here, 1 coming, 2 failed; here when the page has no packs to tell of.
EM_JS(int, fw_page_pack_state, (const char* name), {
    return Module.fwPackState ? Module.fwPackState(UTF8ToString(name)) : 0;
});
EM_JS(void, fw_page_pack_needed, (const char* name), {
    if (Module.fwPackNeeded) Module.fwPackNeeded(UTF8ToString(name));
});

class PagePacks : public AssetPacks {
public:
    PackState state(const std::string& name) override {
        switch (fw_page_pack_state(name.c_str())) {
        case 0: return PackState::Here;
        case 1: return PackState::Coming;
        default: return PackState::Failed;
        }
    }
    void needed(const std::string& name) override { fw_page_pack_needed(name.c_str()); }
    // Opened before its pack came: a wait missing in the game; said once a file.
    void opening(const std::string& name) override {
        if (state(name) != PackState::Here && early_.insert(name).second)
            log("Assets: '%s' is opened before its pack is here", name.c_str());
    }

private:
    std::set<std::string> early_;
};

}  // namespace

void usePagePacks() {
    static PagePacks packs;
    setAssetPacks(&packs);
}

}  // namespace fw
