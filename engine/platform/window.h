// The window build's entry: a window (or the page's canvas) and its frame loop.
// desktop_loop.cpp and browser_loop.cpp each implement it; the build compiles the
// one for its platform.
#pragma once

namespace fw {

class Engine;
class Application;

// Opens a window of the engine's screen size (resizable on the desktop; the canvas
// in the browser), runs the frame loop at 60 fps (mouse and touch as touches,
// Escape as the back key, focus loss and minimising as background and foreground)
// until the director ends or the window is closed. Returns the process exit code;
// prints a clear message and returns 1 without a display.
int runWindow(Engine& engine, Application& app);

}  // namespace fw
