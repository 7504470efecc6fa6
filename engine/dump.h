// The JSON dump of the engine's state: the running scene's node tree, sounds,
// music, log lines, service calls and the grown-up check, as the replay driver's
// `dump` command writes it and the browser page reads it.
#pragma once

#include <string>

namespace fw {

class Engine;

// The engine's state as JSON (see the README for the fields).
std::string dumpJson(Engine& engine);

}  // namespace fw
