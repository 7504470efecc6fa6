// The application object the game derives from, and the program entry that runs
// it in a window or headless under the replay driver.
#pragma once

#include <functional>
#include <memory>

namespace fw {

struct SurfaceAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
public:
    virtual ~Application() = default;
    // Called once the engine and its view exist; false aborts the run.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    // Called before the drawing surface is made; use setSurfaceAttrs.
    virtual void initGLContextAttrs() {}

    static void setSurfaceAttrs(const SurfaceAttrs& a);
    static SurfaceAttrs surfaceAttrs();
};

// What the window build changes in a configuration: pictures never waited for when
// they can be done without, pixels kept on the GPU only, the dump's records bounded.
struct EngineConfig;
void useWindowSettings(EngineConfig& cfg);

using AppFactory = std::function<std::unique_ptr<Application>()>;

// Parses the command line (--headless, --screen WxH, --seed N, --assets DIR,
// --script FILE, --verbose) and runs the application. Returns the process exit code.
int runMain(int argc, char** argv, const AppFactory& makeApp);

}  // namespace fw
