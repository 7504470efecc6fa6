// Program entry: command line, engine set-up, and the window or replay run.
#include "app.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>

#include "engine.h"
#include "platform/memory.h"
#ifdef __EMSCRIPTEN__
#include "platform/browser_packs.h"
#endif
#include "platform/sdl_audio.h"
#include "platform/system_services.h"
#include "platform/window.h"
#include "replay.h"

#ifndef FW_DEFAULT_ASSETS
// Used by defaultAssets() only after the environment and the binary's own folder give nothing.
// This value is relative, so it resolves against the working folder.
#define FW_DEFAULT_ASSETS "assets"
#endif

namespace fw {

// Process-wide, so the static setter can be called from initGLContextAttrs() without reaching for
// an engine or a window.
static SurfaceAttrs g_attrs;
void Application::setSurfaceAttrs(const SurfaceAttrs& a) { g_attrs = a; }
SurfaceAttrs Application::surfaceAttrs() { return g_attrs; }

namespace {

// The window's dump (the browser page can ask for it) holds this many of the most
// recent sounds, log lines and service calls; a replay keeps them all.
constexpr std::size_t kWindowRecordLimit = 1000;

// The browser build plays in its page only: no replay driver (nor its software
// renderer) linked in.
#ifdef __EMSCRIPTEN__
constexpr bool kReplays = false;
#else
// An ordinary constant, not a macro, so the replay branches in runMain() must still compile in the
// browser build even though they can never run there.
constexpr bool kReplays = true;
#endif

}  // namespace

// runMain() calls this for window runs only, after the options are parsed; it leaves the screen,
// seed and asset folder as they were set.
void useWindowSettings(EngineConfig& cfg) {
    cfg.decode.waitToDraw = false;
    cfg.decode.dropUploaded = true;
    // A scene's pictures asked for ahead, the files of dozens read, over frames.
    cfg.decode.aheadHeaderSeconds = 0.001;
    cfg.recordLimit = kWindowRecordLimit;
}

namespace {

// Goes to stdout for --help, with exit code 0, and to stderr after a usage error. Keep it in step
// with the option chain in runMain().
const char* kUsage =
    "usage: frostwick [--headless --script FILE] [--screen WxH] [--seed N] [--assets DIR]\n"
    "                 [--verbose]\n"
    "  --headless      run on a virtual clock without window or sound (needs --script)\n"
    "  --script FILE   replay script: wait, down, move, up, tap, drag, back, background,\n"
    "                  foreground, shot FILE.png, dump FILE.json\n"
    "  --screen WxH    screen size in pixels (default 768x1024)\n"
    "  --seed N        random seed (default 1 headless, a fresh one each launch in a window)\n"
    "  --assets DIR    folder with the game's pictures and sounds\n"
    "  --verbose       print the debug log on stderr as it is written (a dump keeps it either way)\n";

// stat() follows symbolic links, so a link to a folder counts; a path that cannot be looked at
// counts as no folder.
bool isDir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Next to the binary first, then the source tree it was built from.
std::string defaultAssets() {
    // A non-empty FROSTWICK_ASSETS wins over both places below and is not checked here; runMain()
    // warns if it is no folder. Set but empty counts as unset.
    if (const char* env = std::getenv("FROSTWICK_ASSETS"); env && *env) return env;
    char exe[PATH_MAX] = {0};
    // readlink() writes no terminator, so the string is built from the returned length. Where the
    // link cannot be read it returns -1 and the built-in folder is used.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, size_t(n));
        dir = dir.substr(0, dir.rfind('/'));
        if (isDir(dir + "/assets")) return dir + "/assets";
    }
    return FW_DEFAULT_ASSETS;
}

bool parseScreen(const char* s, Size& out) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // The fourth conversion is there to catch trailing text: "768x1024" fills three fields and
    // passes, "768x1024px" fills four and "768" only one, so both are refused. On failure `out`
    // keeps its old value.
    if (std::sscanf(s, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    out = Size(float(w), float(h));
    return true;
}

}  // namespace

int runMain(int argc, char** argv, const AppFactory& makeApp) {
    EngineConfig cfg;
    cfg.assetDir = defaultAssets();
    bool headless = false;
    bool seeded = false;
    bool talk = false;  // --verbose
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the option and moves `i` past it, so the loop does not read it
        // as an option. Whatever follows is taken, even another option: "--script --verbose" names
        // a file "--verbose". Null means the error is already reported and the caller only has to
        // return 2.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                warn("%s needs %s", a.c_str(), what);
                std::fputs(kUsage, stderr);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--headless") {
            if (!kReplays) {
                warn("no --headless in the browser build");
                return 2;
            }
            headless = true;
        } else if (a == "--screen") {
            const char* v = value("WxH");
            if (!v) return 2;
            if (!parseScreen(v, cfg.screen)) {
                warn("bad screen size '%s' (want WxH, e.g. 768x1024)", v);
                return 2;
            }
        } else if (a == "--seed") {
            const char* v = value("a number");
            if (!v) return 2;
            char* end = nullptr;
            unsigned long s = std::strtoul(v, &end, 10);
            // `end` stops at the first character that is not part of the number, so "12a" is
            // refused at the 'a'. The upper bound keeps the cast to 32 bits below from dropping
            // high bits.
            if (!end || *end || s > 0xffffffffUL) {
                warn("bad seed '%s'", v);
                return 2;
            }
            cfg.seed = std::uint32_t(s);
            seeded = true;
        } else if (a == "--assets") {
            const char* v = value("a folder");
            if (!v) return 2;
            cfg.assetDir = v;
        } else if (a == "--script") {
            const char* v = value("a file");
            if (!v) return 2;
            script = v;
        } else if (a == "--verbose") {
            talk = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            warn("unknown option '%s'", a.c_str());
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // Replays stay the same run after run; a child's game does not (a new grown-up
    // question, other praise, at every launch).
    if (!headless && !seeded) {
        std::random_device fresh;
        // The clock is mixed in so that launches still differ where random_device yields the same
        // sequence each time. Only the low 32 bits of the count are kept.
        cfg.seed = fresh() ^ std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    setVerbose(talk);
    // Only a warning: the run goes on with the folder as given.
    if (!isDir(cfg.assetDir)) warn("asset folder '%s' not found", cfg.assetDir.c_str());

    std::vector<ReplayCommand> commands;
    // The script is read and parsed in full before the engine exists, so a bad one ends with code
    // 2 and nothing started. Without --headless a given script is ignored.
    if (kReplays && headless) {
        if (script.empty()) {
            warn("--headless needs --script FILE");
            std::fputs(kUsage, stderr);
            return 2;
        }
        std::string text, error;
        if (!readReplayFile(script, text, error)) {
            warn("cannot read script '%s': %s", script.c_str(), error.c_str());
            return 2;
        }
        if (!parseReplayScript(text, commands, error)) {
            warn("%s: %s", script.c_str(), error.c_str());
            return 2;
        }
    } else {
        useWindowSettings(cfg);
        shareHeaps();  // before the engine's threads and the window's
#ifdef __EMSCRIPTEN__
        usePagePacks();  // before the launch opens the first file
#endif
    }

    // Declared before `app`, so on the early returns below the application is destroyed first,
    // while the engine still exists.
    Engine engine(cfg, headless ? nullptr : makeMixerAudio(), headless ? nullptr : makeSystemServices());
    engine.director().setOpenGLView(std::make_unique<View>(cfg.windowName, cfg.screen));
    std::unique_ptr<Application> app = makeApp();
    if (!app) return 1;
    // Must come before launch and before runWindow(), so the surface attributes are stored by the
    // time a surface is made.
    app->initGLContextAttrs();
    if (!app->applicationDidFinishLaunching()) {
        warn("the game failed to start");
        return 1;
    }
    int rc = 0;
    if (kReplays && headless) {
        ReplayDriver driver(engine, *app);
        std::string error;
        if (!driver.run(commands, error)) {
            warn("%s: %s", script.c_str(), error.c_str());
            rc = 2;
        }
    } else {
        rc = runWindow(engine, *app);
    }
    // The director shuts down while the application is still alive, then the application goes, and
    // the engine last as this function returns.
    engine.director().shutdown();
    app.reset();
    return rc;
}

}  // namespace fw
