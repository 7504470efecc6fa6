// Recording platform services.
#include "services.h"

#include "engine.h"

namespace fw {

void Services::record(const std::string& op, const std::string& arg) {
    double t = Engine::exists() ? Engine::get().time() : 0.0;
    calls_.push_back({t, op, arg});
}

}  // namespace fw
