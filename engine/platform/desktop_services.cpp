// The desktop's system services: an address opens in the desktop's own browser
// through SDL_OpenURL; a failure is logged with SDL's reason. The desktop build
// compiles this one, the browser's browser_services.cpp.
#include "engine/platform/system_services.h"

#include <SDL.h>

#include "engine/log.h"

namespace fw {
namespace {

class DesktopServices : public Services {
protected:
    bool systemOpen(const std::string& url) override {
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        fw::log("Services: cannot open \"%s\": %s", url.c_str(), SDL_GetError());
        return false;
    }
};

}  // namespace

std::unique_ptr<Services> makeSystemServices() { return std::make_unique<DesktopServices>(); }

}  // namespace fw
