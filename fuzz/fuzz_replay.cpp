// The replay script parser on any bytes: it never crashes, names the line of
// every error, and what it accepts stays inside the documented limits.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/replay.h"
#include "fuzz_common.h"

using fw::ReplayCommand;

// Text that the parser refuses ends the run after the check of its message; only accepted scripts
// reach the checks of the commands, and an accepted script without commands passes them all.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built from pointer and length, so a NUL inside the input reaches the parser instead of
    // cutting the text short.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ReplayCommand> cmds;
    std::string error;
    if (!fw::parseReplayScript(text, cmds, error)) {
        fwfuzz::require(error.rfind("line ", 0) == 0, "an error without its line");
        return 0;
    }
    for (const ReplayCommand& c : cmds) {
        fwfuzz::require(c.line > 0, "a command without its line");
        bool file = c.op == ReplayCommand::Shot || c.op == ReplayCommand::Dump;
        // Two flags compared for difference: a Shot or Dump with no name fails, and so does
        // another command that has one.
        fwfuzz::require(file != c.file.empty(), "a file name where none belongs, or none where one does");
        fwfuzz::require(c.file.find('\0') == std::string::npos, "a NUL in a file name");
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            double v = c.args[i];
            fwfuzz::require(std::isfinite(v), "a number that is not finite");
            // Each argument of a Wait is a time; in other commands only the fifth (index 4) is,
            // and the rest are coordinates, which may be negative.
            bool time = c.op == ReplayCommand::Wait || i == 4;
            if (time)
                fwfuzz::require(v >= 0 && v <= fw::kReplayMaxSeconds, "a time out of range");
            else
                fwfuzz::require(std::fabs(v) <= fw::kReplayMaxCoord, "a coordinate out of range");
        }
    }
    return 0;
}
