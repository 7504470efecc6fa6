// The services of a real system: web addresses open in the desktop's browser or,
// in the browser build, in a new tab. desktop_services.cpp and browser_services.cpp
// each implement it; the build compiles the one for its platform.
#pragma once

#include <memory>

#include "engine/services.h"

namespace fw {

// Services that open addresses for real, past the checks of Services::openUrl.
std::unique_ptr<Services> makeSystemServices();

}  // namespace fw
