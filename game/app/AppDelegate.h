// The application object: the launch sequence and the background/foreground call-ins.
#pragma once

#include "engine/app.h"
#include "engine/geom.h"

namespace frostwick {

class AppDelegate : public fw::Application {
public:
    ~AppDelegate() override;
    // Classifies the display, starts the services, fixes the logical window,
    // starts the music and runs the splash.
    bool applicationDidFinishLaunching() override;
    // Only the frame loop stops and restarts; music, ads and values are left alone.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // RGBA 8888, depth 24, stencil 8.
    void initGLContextAttrs() override;
};

// Sets `isIphon5`, `isIphon` and `Scale_XY` from the screen size in pixels,
// with the display-class debug lines.
void Classify_Display(fw::Size screen);

// Writes one line to the platform's debug log under a tag (here stderr with
// --verbose; never the dump's log).
void Platform_Log_Debug(const char* tag, const char* text);

}  // namespace frostwick
