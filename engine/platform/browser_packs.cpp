// The page's asset packs (web/index.html) as the engine's AssetPacks: the page knows
// which pack holds each file, which have arrived under /assets and which failed.
// A pack here stays here, so each file is asked about until its pack is in, then never
// again; a list of files is one question to the page.
#include <emscripten.h>

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/asset_packs.h"
#include "engine/log.h"
#include "engine/platform/browser_packs.h"

namespace fw {
namespace {

// 0 here, 1 coming, 2 failed; here when the page has no packs to tell of.
EM_JS(int, fw_page_pack_state, (const char* name), {
    return Module.fwPackState ? Module.fwPackState(UTF8ToString(name)) : 0;
});
// The same for files named one a line: failed if any is, else coming if any is, else here.
EM_JS(int, fw_page_packs_state, (const char* names), {
    if (!Module.fwPackState) return 0;
    var all = 0, list = UTF8ToString(names).split('\n');
    for (var i = 0; i < list.length; ++i) {
        if (!list[i]) continue;
        var s = Module.fwPackState(list[i]);
        if (s === 2) return 2;
        if (s > all) all = s;
    }
    return all;
});
EM_JS(void, fw_page_pack_needed, (const char* name), {
    if (Module.fwPackNeeded) Module.fwPackNeeded(UTF8ToString(name));
});

PackState fromPage(int s) {
    switch (s) {
    case 0: return PackState::Here;
    case 1: return PackState::Coming;
    default: return PackState::Failed;
    }
}

class PagePacks : public AssetPacks {
public:
    PackState state(const std::string& name) override {
        if (here_.count(name)) return PackState::Here;
        const PackState s = fromPage(fw_page_pack_state(name.c_str()));
        if (s == PackState::Here) here_.insert(name);
        return s;
    }
    PackState stateOfAll(const std::vector<std::string>& names) override {
        std::string ask;
        for (const std::string& n : names) {
            if (here_.count(n) || n.find('\n') != std::string::npos) continue;
            ask += n;
            ask += '\n';
        }
        if (ask.empty()) return PackState::Here;
        const PackState s = fromPage(fw_page_packs_state(ask.c_str()));
        if (s == PackState::Here) here_.insert(names.begin(), names.end());
        return s;
    }
    void needed(const std::string& name) override { fw_page_pack_needed(name.c_str()); }
    // Opened before its pack came: a wait missing in the game; said once a file.
    void opening(const std::string& name) override {
        if (state(name) != PackState::Here && early_.insert(name).second)
            log("Assets: '%s' is opened before its pack is here", name.c_str());
    }

private:
    std::unordered_set<std::string> here_;  // files whose pack is here
    std::set<std::string> early_;
};

}  // namespace

void usePagePacks() {
    static PagePacks packs;
    setAssetPacks(&packs);
}

}  // namespace fw
