/*
 * Runs the launch and passes the background and foreground calls on to the director's frame loop.
 * The launch first classifies the display into process-wide values, which the button scales of the
 * layout code read later, then starts the services, sets the logical window and the music, and
 * hands over to the splash scene last, when all of this is in place.
 */
#include "game/app/AppDelegate.h"

#include <memory>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/app/ads.h"
#include "game/app/globals.h"
#include "game/scenes/Splace_Screen.h"

namespace frostwick {

AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs() {
    fw::SurfaceAttrs attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    fw::Application::setSurfaceAttrs(attrs);
}

void Classify_Display(fw::Size screen) {
    const float w = screen.width, h = screen.height;
    // Matches either orientation, but only exactly: 640x960 counts as 960x640, while 641x960 is no
    // class and leaves the defaults.
    auto is = [&](float a, float b) { return (w == a && h == b) || (w == b && h == a); };
    if (is(320, 568)) {
        isIphon5 = true;
        fw::log("Hii Iphon 5...");
    } else if (is(640, 1136)) {
        isIphon5 = true;
        fw::log("Hii Iphon 5s...");
    } else if (is(960, 640)) {
        isIphon = true;
        fw::log("Hii Iphon 4...");
    } else if (is(960, 1704)) {
        isIphon5 = true;
        fw::log("Hii Iphon 6...");
    }
    // This class takes the other flag as well, so this test must stay ahead of the next one:
    // 960x640 ends with both flags set and Scale_XY at 0.8.
    if (isIphon) {
        isIphon5 = true;
        fw::log("scale Here Change...");
    }
    if (isIphon5) {
        Scale_XY = 0.8f;
        fw::log("scale Here Change...");
    }
}

bool AppDelegate::applicationDidFinishLaunching() {
    fw::Director& director = fw::director();
    fw::View* view = director.getOpenGLView();
    // A view that is already set is kept; otherwise the director becomes the owner of a new one,
    // so the pointer is fetched again.
    if (!view) {
        director.setOpenGLView(std::make_unique<fw::View>("Frostwick", fw::Engine::get().config().screen));
        view = director.getOpenGLView();
    }

    // Must run before the design size is set below, as 768x1024 matches none of the classes.
    Classify_Display(director.getWinSize());  // no logical size yet: the screen in pixels
    Ads::Start_Services();

    fw::log("Tovin(tempScreenSize Height %f)", double(view->getFrameSize().height));
    view->setDesignResolutionSize(kDesign_Size.width, kDesign_Size.height, fw::FitPolicy::ExactFit);

    fw::audio().playBackgroundMusic("velmoth_BG.mp3", true);
    fw::audio().setBackgroundMusicVolume(0.2f);

    director.setDisplayStats(false);
    director.setAnimationInterval(1.0 / 60);
    director.runWithScene(Splace_Screen::createScene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() { fw::director().stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { fw::director().startAnimation(); }

void Platform_Log_Debug(const char* tag, const char* text) { fw::platformLog(tag, text); }

}  // namespace frostwick
