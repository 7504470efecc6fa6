// The JSON dump of the engine's state: the running scene's node tree, sounds,
// music, log lines, service calls and the grown-up check, as the replay driver
// and the browser build write it. Fields are added, never renamed or dropped.
#pragma once

#include <string>

namespace fw {

class Engine;

// The engine's state as JSON (the fields: docs/replay-format.md).
std::string dumpJson(Engine& engine);

}  // namespace fw
