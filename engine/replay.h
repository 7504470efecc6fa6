// The replay driver: a script of timed touches, keys, screenshots and dumps,
// run headless on the virtual clock.
//
//   wait S | down X Y | move X Y | up X Y | tap X Y | drag X1 Y1 X2 Y2 [S]
//   back | background | foreground | shot FILE.png | dump FILE.json
//
// Coordinates are logical window coordinates, origin at the bottom left.
// Every number is checked against the limits below before anything runs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fw {

class Engine;
class Application;
class Renderer;

// A time (wait, drag) lies in 0..kReplayMaxSeconds: one day of game time.
constexpr double kReplayMaxSeconds = 86400;
// A coordinate lies in -kReplayMaxCoord..kReplayMaxCoord.
constexpr double kReplayMaxCoord = 100000;
// A script file holds at most this many bytes.
constexpr std::size_t kReplayMaxScriptBytes = 8u << 20;

struct ReplayCommand {
    enum Op { Wait, Down, Move, Up, Tap, Drag, Back, Background, Foreground, Shot, Dump };
    Op op;
    std::vector<double> args;
    std::string file;
    int line = 0;
};

// Parses a whole script; on the first bad line returns false with `error` naming the line.
bool parseReplayScript(const std::string& text, std::vector<ReplayCommand>& out, std::string& error);

// Reads a script file whole; false with `error` saying why (a folder, unreadable, too large).
bool readReplayFile(const std::string& path, std::string& text, std::string& error);

class ReplayDriver {
public:
    ReplayDriver(Engine& engine, Application& app);
    ~ReplayDriver();
    // Runs the commands; stops with false and `error` (the line, the path and why) when a
    // shot or dump cannot be written.
    bool run(const std::vector<ReplayCommand>& commands, std::string& error);
    // Advances virtual time by whole frames.
    void wait(double seconds);
    // Writes the current frame as PNG; false with `why` when it could not be written whole.
    bool shot(const std::string& file, std::string& why);
    bool shot(const std::string& file) {
        std::string why;
        return shot(file, why);
    }

private:
    Engine& engine_;
    Application& app_;
    Renderer* renderer_ = nullptr;
    bool background_ = false;
};

}  // namespace fw
