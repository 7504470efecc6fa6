// The browser page's asset packs, for the engine to ask (engine/asset_packs.h).
#pragma once

namespace fw {

// From now on the engine asks the page whether each file's pack is here.
void usePagePacks();

}  // namespace fw
