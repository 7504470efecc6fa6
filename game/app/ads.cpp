/*
 * Passes the game's ad, rating and store requests on to the engine's services and keeps no state
 * of its own.
 */
#include "game/app/ads.h"

#include <cstdlib>

#include "engine/engine.h"

namespace frostwick::Ads {

void Start_Services() {
    fw::services().ratingInit();
    fw::services().adsInit();
    for (const char* placement : {"home", "gameover", "rewarded"}) fw::services().adPreload(placement);
}

void Show(const std::string& placement) { fw::services().adShow(placement); }

void Rate_Prompt() { fw::services().ratingPrompt(true); }

void Open_Store_Page() { fw::services().openUrl(Store_Url()); }

std::string Store_Url() {
    // Read anew on each call; only an unset variable gives null and falls through to the built-in
    // address.
    const char* env = std::getenv("FROSTWICK_STORE_URL");
    if (env) return env;
    return kDefault_Store_Url;
}

}  // namespace frostwick::Ads
