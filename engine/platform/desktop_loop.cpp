// The desktop's window loop: a resizable SDL window, and the shared frame loop run
// until the game ends or the window closes, sleeping between frames when nothing
// is owed and nothing changed. A reset render device comes through the loop's events.
#include <SDL.h>

#include <cstdio>

#include "engine/engine.h"
#include "engine/platform/loop.h"
#include "engine/platform/sdl_render.h"
#include "engine/platform/window.h"

namespace fw {

int runWindow(Engine& engine, Application& app) {
    SDL_Window* window = openWindow(engine, SDL_WINDOW_RESIZABLE);
    if (!window) return 1;
    int code = 1;
    if (std::unique_ptr<Renderer> renderer = makeWindowRenderer(window)) {
        FrameLoop loop(engine, app, window, *renderer, true);
        loop.start();
        while (!engine.director().hasEnded()) {
            if (!loop.pollEvents()) break;
            if (loop.advance() == 0 && !loop.needsDrawing()) {
                const double wait = loop.untilNextStep();
                SDL_Delay(wait > 0.002 ? static_cast<Uint32>((wait - 0.001) * 1000) : 0);
                continue;
            }
            // While lost pictures go up again the clock stands still: wait for the decodes.
            if (!loop.draw() && loop.regaining()) SDL_Delay(1);
        }
        code = 0;
    } else {
        std::fprintf(stderr, "frostwick: cannot draw into the window (SDL error: %s).\n", SDL_GetError());
    }
    closeWindow(window);
    return code;
}

}  // namespace fw
