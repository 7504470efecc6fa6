// A small two-scene example that exercises the engine end to end.
#pragma once

#include <memory>

#include "engine/app.h"

namespace fw::example {

std::unique_ptr<Application> makeExampleApp();

}  // namespace fw::example
