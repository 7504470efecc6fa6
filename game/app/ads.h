// Thin calls to the ad and rating services. Every call returns at once and
// gives nothing back: the game never waits for an ad or a rating.
#pragma once

#include <string>

namespace frostwick::Ads {

// Launch: rating service (no configuration), ad service, then the three placements.
void Start_Services();
// Shows a placement ("home", "gameover"); showing one that is not loaded does nothing.
void Show(const std::string& placement);
// The in-app rating prompt, offered at once.
void Rate_Prompt();
// Opens the maker's developer page in the app store.
void Open_Store_Page();

// The store address: FROSTWICK_STORE_URL when set (set but empty: no address, so
// nothing opens), else the built-in one.
std::string Store_Url();
// The built-in address; a build may set its own (CMake's FW_STORE_URL).
#ifndef FW_STORE_URL
#define FW_STORE_URL "https://play.google.com/store/apps/developer?id=Frostwick+Games"
#endif
constexpr const char* kDefault_Store_Url = FW_STORE_URL;

}  // namespace frostwick::Ads
