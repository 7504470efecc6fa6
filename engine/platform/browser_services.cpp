// The browser's system services: an address opens in a new tab that cannot reach
// back into the game's page ('noopener'). The browser build compiles this one,
// the desktop's desktop_services.cpp.
#include "engine/platform/system_services.h"

#include <emscripten.h>

namespace fw {
namespace {

EM_JS(void, openTab, (const char* url), { window.open(UTF8ToString(url), '_blank', 'noopener'); });

class BrowserServices : public Services {
protected:
    bool systemOpen(const std::string& url) override {
        openTab(url.c_str());
        return true;
    }
};

}  // namespace

std::unique_ptr<Services> makeSystemServices() { return std::make_unique<BrowserServices>(); }

}  // namespace fw
