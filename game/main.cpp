// Native entry point: one debug line, then the application object in its
// single owner for the life of the process.
#include <memory>

#include "game/app/AppDelegate.h"

int main(int argc, char** argv) {
    frostwick::Platform_Log_Debug("main", "Frostwick native entry");
    return fw::runMain(argc, argv, [] { return std::unique_ptr<fw::Application>(new frostwick::AppDelegate); });
}
