// The monkey: seeded random input on the real game, headless on the virtual clock.
//
//   fwmonkey [--events N] [--seed S] [--jobs J] [--out DIR] [--assets DIR]
//
// Each script starts the game afresh on one of a set of screen sizes, plays a prefix
// of docs/replays/full_game.txt (so that every scene gets its share), then random
// taps, drags, touch sequences, back presses, trips to the background and waits,
// aimed half the time at the pictures on screen. After every command it checks that
// the scene is one of the game's, that the scene tree stays under kMaxNodes, and,
// once no fade is running, that no looped effect started before the current scene
// is still playing. A crash or sanitizer report ends the process; the script being
// played is always on disk (DIR/current-J.txt, flushed line by line) and replays with
// the frostwick binary as its first lines say; a script that broke a rule is kept as
// DIR/failed-SEED-INDEX.txt. --jobs J plays in J processes (script i in process i mod J).
// Prints its figures at the end; exit 0 when every script kept every rule, 1 otherwise.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/replay.h"
#include "game/app/AppDelegate.h"
#include "game/app/globals.h"

namespace {

constexpr std::size_t kMaxNodes = 1000;  // about four times the most any scene holds in play

const std::set<std::string> kScenes = {"Splace_Screen", "Main_Screen", "Level_Screen",
                                       "Cake_Making",   "Process_2",   "Bowl_Fill_View",
                                       "Oven_View",     "Cake_Arrage", "Decoration_View"};

// The default screen and odd ones: phones, tablets, a square, a landscape, a tiny one.
const fw::Size kScreens[] = {{768, 1024}, {640, 1136}, {320, 480}, {1536, 2048}, {1080, 2400},
                             {750, 1334}, {1024, 768}, {600, 600}, {97, 131},   {2048, 2732}};

// The game's scene object: the first layer under the running engine scene.
std::string sceneName(fw::Director& d) {
    fw::Scene* s = d.getRunningScene();
    if (!s) return "";
    for (auto& c : s->getChildren())
        if (dynamic_cast<fw::Layer*>(c.get())) return c->className();
    return s->className();
}

std::size_t countNodes(const fw::Node& n) {
    std::size_t k = 1;
    for (auto& c : n.getChildren()) k += countNodes(*c);
    return k;
}

// Centres of the visible pictures on screen, in window coordinates.
void targets(const fw::Node& n, std::vector<fw::Vec2>& out) {
    if (!n.isVisible()) return;
    for (auto& c : n.getChildren()) {
        if (!c->isVisible()) continue;
        fw::Rect b = c->getBoundingBox();
        fw::Vec2 w = n.convertToWorldSpace({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
        if (std::isfinite(w.x) && std::isfinite(w.y) && std::fabs(w.x) < 5000 && std::fabs(w.y) < 5000)
            out.push_back(w);
        targets(*c, out);
    }
}

struct Block {
    std::string scene;
    std::vector<std::string> lines;  // commands only
};

// full_game.txt cut at its "## Scene" headers.
std::vector<Block> readBlocks(const std::string& path) {
    std::ifstream in(path);
    std::vector<Block> blocks;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            blocks.push_back({line.substr(3), {}});
        } else if (!blocks.empty() && !line.empty() && line[0] != '#') {
            blocks.back().lines.push_back(line.substr(0, line.find('#')));
        }
    }
    return blocks;
}

struct Figures {
    long scripts = 0, events = 0, commands = 0, ended = 0, failures = 0;
    std::size_t maxNodes = 0;
    std::map<std::string, long> started, visited, inputOffAtEnd;
};

class Monkey {
public:
    Monkey(std::string assets, std::string out, std::vector<Block> blocks, std::string current)
        : assets_(std::move(assets)), out_(std::move(out)), blocks_(std::move(blocks)), current_(std::move(current)) {}

    // Plays script number `index` of the run with seed `seed`; false on a broken rule.
    bool play(std::uint32_t seed, long index, Figures& fig) {
        std::mt19937 rng(seed * 1000003u + std::uint32_t(index));
        fw::Size screen = kScreens[pick(rng, std::size(kScreens))];
        std::uint32_t gameSeed = rng() % 1000 + 1;
        std::size_t start = pick(rng, blocks_.size());
        std::vector<std::string> prefix;
        for (std::size_t b = 0; b < start; ++b)
            prefix.insert(prefix.end(), blocks_[b].lines.begin(), blocks_[b].lines.end());
        const auto& own = blocks_[start].lines;
        prefix.insert(prefix.end(), own.begin(), own.begin() + long(pick(rng, own.size() + 1)));
        fig.started[blocks_[start].scene]++;

        script_.open(current_, std::ios::trunc);
        script_ << "# fwmonkey --seed " << seed << ": script " << index << "; replay with\n#   frostwick --headless --screen "
                << int(screen.width) << "x" << int(screen.height) << " --seed " << gameSeed
                << " --script THIS_FILE\n";

        frostwick::Reset_Process_Values();
        fw::EngineConfig cfg;
        cfg.assetDir = assets_;
        cfg.screen = screen;
        cfg.seed = gameSeed;
        auto engine = std::make_unique<fw::Engine>(cfg);
        engine->director().setOpenGLView(std::make_unique<fw::View>("Frostwick", screen));
        auto app = std::make_unique<frostwick::AppDelegate>();
        app->initGLContextAttrs();
        engine_ = engine.get();
        bool ok = app->applicationDidFinishLaunching();
        if (!ok) fail("the game failed to start");
        fw::ReplayDriver driver(*engine, *app);
        driver_ = &driver;
        enteredAt_ = 0;
        scene_ = engine->director().getRunningScene();
        quietFrames_ = 0;
        visited_.clear();

        for (const std::string& line : prefix)
            if (ok && !engine->director().hasEnded()) ok = run(line, fig);
        long budget = 50 + long(pick(rng, 400));
        for (long e = 0; ok && e < budget && !engine->director().hasEnded(); ++e) {
            for (const std::string& line : randomEvent(rng))
                if (ok && !engine->director().hasEnded()) ok = run(line, fig);
            fig.events++;
        }
        // Settle: back in the foreground, every fade done, every rule checked once more.
        if (ok && !engine->director().hasEnded()) ok = run("foreground", fig) && run("wait 3", fig);
        if (engine->director().hasEnded()) fig.ended++;
        else if (!engine->events().isEnabled()) {
            // Not a broken rule (a stage may hold input through a long step), but worth a look.
            fig.inputOffAtEnd[sceneName(engine->director())]++;
            script_.flush();
            std::filesystem::copy_file(current_, out_ + "/input-off-" + std::to_string(seed) + "-" + std::to_string(index) + ".txt",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        for (auto& s : visited_) fig.visited[s]++;

        script_.close();
        driver_ = nullptr;
        engine->director().shutdown();
        app.reset();
        engine.reset();
        engine_ = nullptr;
        frostwick::Reset_Process_Values();
        fig.scripts++;
        if (!ok) {
            fig.failures++;
            std::string keep = out_ + "/failed-" + std::to_string(seed) + "-" + std::to_string(index) + ".txt";
            std::filesystem::copy_file(current_, keep, std::filesystem::copy_options::overwrite_existing);
            std::fprintf(stderr, "fwmonkey: script %ld: %s (kept as %s)\n", index, why_.c_str(), keep.c_str());
        }
        return ok;
    }

private:
    static std::size_t pick(std::mt19937& rng, std::size_t n) { return n ? rng() % n : 0; }
    static double uniform(std::mt19937& rng, double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    }
    static std::string num(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.1f", v);
        return b;
    }

    // A point: half the time on a picture of the scene, else anywhere in or near the window.
    std::string point(std::mt19937& rng) {
        std::vector<fw::Vec2> t;
        if (fw::Scene* s = engine_->director().getRunningScene()) targets(*s, t);
        double x, y;
        if (!t.empty() && rng() % 2) {
            fw::Vec2 p = t[pick(rng, t.size())];
            x = p.x + uniform(rng, -12, 12);
            y = p.y + uniform(rng, -12, 12);
        } else if (rng() % 10) {
            x = uniform(rng, 0, 768);
            y = uniform(rng, 0, 1024);
        } else {
            x = uniform(rng, -100, 868);
            y = uniform(rng, -100, 1124);
        }
        return num(x) + " " + num(y);
    }

    std::vector<std::string> randomEvent(std::mt19937& rng) {
        unsigned r = rng() % 100;
        if (r < 30) return {"tap " + point(rng)};
        if (r < 50) return {"drag " + point(rng) + " " + point(rng) + " " + num(uniform(rng, 0, 1))};
        if (r < 65) {
            std::vector<std::string> seq = {"down " + point(rng)};
            for (int i = int(pick(rng, 5)); i > 0; --i) {
                seq.push_back("wait " + num(uniform(rng, 0, 0.2)));
                seq.push_back("move " + point(rng));
            }
            if (rng() % 8) seq.push_back("up " + point(rng));  // now and then a finger left down
            return seq;
        }
        if (r < 87) {
            unsigned k = rng() % 20;
            return {"wait " + num(k < 14 ? uniform(rng, 0, 0.3) : k < 19 ? uniform(rng, 0.3, 1.5) : uniform(rng, 1.5, 6))};
        }
        if (r < 90) return {"back"};
        if (r < 96) {
            std::vector<std::string> seq = {"background"};
            if (rng() % 2) seq.push_back("wait " + num(uniform(rng, 0, 2)));
            if (rng() % 3 == 0) seq.push_back("tap " + point(rng));
            if (rng() % 6) seq.push_back("foreground");
            return seq;
        }
        if (r < 98) return {"foreground"};
        return {"dump /dev/null"};
    }

    void fail(const std::string& why) {
        if (why_.empty()) why_ = why;
    }

    // One script line, written down first, then run and checked.
    bool run(const std::string& line, Figures& fig) {
        script_ << line << "\n";
        script_.flush();
        why_.clear();
        std::vector<fw::ReplayCommand> cmds;
        std::string error;
        if (!fw::parseReplayScript(line + "\n", cmds, error)) {
            fail("the monkey wrote a bad line: " + error);
            return false;
        }
        fig.commands++;
        fw::Director& d = engine_->director();
        const double commandStart = engine_->time();
        for (const fw::ReplayCommand& c : cmds) {
            if (c.op == fw::ReplayCommand::Wait) {
                // Frame by frame, so that a change of scene is seen when it happens.
                long frames = std::lround(c.args[0] / fw::Engine::kFrame);
                for (long i = 0; i < frames && !d.hasEnded(); ++i) {
                    driver_->wait(fw::Engine::kFrame);
                    observe(engine_->time() - fw::Engine::kFrame);
                    if (!check(fig)) return false;
                }
            } else {
                if (!driver_->run({c}, error)) {
                    fail(error);
                    return false;
                }
                observe(commandStart);
                quietFrames_ = 0;  // frames inside the command were not seen one by one
                if (!check(fig)) return false;
            }
        }
        return true;
    }

    // Notes a change of running scene, dated no later than `since`.
    void observe(double since) {
        fw::Director& d = engine_->director();
        if (d.getRunningScene() != scene_) {
            scene_ = d.getRunningScene();
            enteredAt_ = since;
        }
        quietFrames_ = d.isInTransition() ? 0 : quietFrames_ + 1;
    }

    bool check(Figures& fig) {
        fw::Director& d = engine_->director();
        if (d.hasEnded()) return true;
        std::string name = sceneName(d);
        if (!kScenes.count(name)) {
            fail("unknown scene '" + name + "'");
            return false;
        }
        visited_.insert(name);
        std::size_t nodes = countNodes(*d.getRunningScene());
        fig.maxNodes = std::max(fig.maxNodes, nodes);
        if (nodes > kMaxNodes) {
            fail("the scene tree of " + name + " holds " + std::to_string(nodes) + " nodes");
            return false;
        }
        // Two quiet frames: the old scene has been released by then.
        if (quietFrames_ >= 2) {
            std::map<std::string, int> playing, startedHere;
            for (const std::string& l : engine_->audio().loopingEffects()) playing[l]++;
            for (const fw::SoundRecord& s : engine_->audio().sounds())
                if (s.loop && s.t >= enteredAt_ - 1e-9) startedHere[s.name]++;
            for (auto& [loop, n] : playing)
                if (n > startedHere[loop]) {
                    fail("the looped effect " + loop + " of a scene left before " + name + " still plays");
                    return false;
                }
        }
        return true;
    }

    std::string assets_, out_;
    std::vector<Block> blocks_;
    std::string current_;
    std::ofstream script_;
    fw::Engine* engine_ = nullptr;
    fw::ReplayDriver* driver_ = nullptr;
    fw::Scene* scene_ = nullptr;
    double enteredAt_ = 0;
    long quietFrames_ = 0;
    std::set<std::string> visited_;
    std::string why_;
};

// Figures as lines of "key value" (maps as "key name value"), to pass them between processes.
void save(const Figures& f, const std::string& path) {
    std::ofstream o(path);
    o << "scripts " << f.scripts << "\nevents " << f.events << "\ncommands " << f.commands << "\nended " << f.ended
      << "\nfailures " << f.failures << "\nmaxNodes " << f.maxNodes << "\n";
    for (auto* m : {&f.started, &f.visited, &f.inputOffAtEnd})
        for (auto& [k, v] : *m)
            o << (m == &f.started ? "started " : m == &f.visited ? "visited " : "inputOff ") << k << " " << v << "\n";
}

bool load(Figures& f, const std::string& path) {
    std::ifstream in(path);
    std::string key;
    bool any = false;
    while (in >> key) {
        any = true;
        std::string name;
        long v = 0;
        if (key == "started" || key == "visited" || key == "inputOff") {
            in >> name >> v;
            (key == "started" ? f.started : key == "visited" ? f.visited : f.inputOffAtEnd)[name] += v;
            continue;
        }
        in >> v;
        if (key == "scripts") f.scripts += v;
        else if (key == "events") f.events += v;
        else if (key == "commands") f.commands += v;
        else if (key == "ended") f.ended += v;
        else if (key == "failures") f.failures += v;
        else if (key == "maxNodes") f.maxNodes = std::max(f.maxNodes, std::size_t(v));
    }
    return any;
}

}  // namespace

int main(int argc, char** argv) {
    long events = 20000;
    int jobs = 1;
    std::uint32_t seed = 1;
    std::string out = "monkey-out", assets = FW_TEST_ASSETS;
    std::string game = std::string(FW_SOURCE_DIR) + "/docs/replays/full_game.txt";
    for (int i = 1; i < argc; i += 2) {
        std::string a = argv[i], v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--events" && !v.empty()) events = std::atol(v.c_str());
        else if (a == "--seed" && !v.empty()) seed = std::uint32_t(std::strtoul(v.c_str(), nullptr, 10));
        else if (a == "--jobs" && !v.empty()) jobs = std::clamp(std::atoi(v.c_str()), 1, 64);
        else if (a == "--out" && !v.empty()) out = v;
        else if (a == "--assets" && !v.empty()) assets = v;
        else {
            std::fprintf(stderr, "usage: fwmonkey [--events N] [--seed S] [--jobs J] [--out DIR] [--assets DIR]\n");
            return 2;
        }
    }
    std::vector<Block> blocks = readBlocks(game);
    if (blocks.empty()) {
        std::fprintf(stderr, "fwmonkey: no blocks in %s\n", game.c_str());
        return 2;
    }
    std::filesystem::create_directories(out);
    auto t0 = std::chrono::steady_clock::now();

    // Each process plays scripts j, j + J, ... until it has its share of the events.
    std::vector<pid_t> pids;
    for (int j = 0; j < jobs; ++j) {
        pid_t pid = ::fork();
        if (pid == 0) {
            Monkey monkey(assets, out, blocks, out + "/current-" + std::to_string(j) + ".txt");
            Figures fig;
            long share = events / jobs + (j < events % jobs ? 1 : 0);
            for (long i = j; fig.events < share; i += jobs) monkey.play(seed, i, fig);
            save(fig, out + "/figures-" + std::to_string(j) + ".txt");
            std::fflush(nullptr);
            std::_Exit(0);
        }
        if (pid < 0) {
            std::perror("fwmonkey: fork");
            return 2;
        }
        pids.push_back(pid);
    }
    Figures fig;
    bool crashed = false;
    for (int j = 0; j < jobs; ++j) {
        int status = 0;
        ::waitpid(pids[size_t(j)], &status, 0);
        std::string figures = out + "/figures-" + std::to_string(j) + ".txt";
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !load(fig, figures)) {
            std::fprintf(stderr, "fwmonkey: process %d died (%s %d) playing %s/current-%d.txt\n", j,
                         WIFSIGNALED(status) ? "signal" : "exit code",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status), out.c_str(), j);
            crashed = true;
        }
        std::filesystem::remove(figures);
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    std::printf("fwmonkey --seed %u: %ld events (%ld script lines) in %ld scripts, %d processes, %.0f s (%.0f events/s)\n",
                seed, fig.events, fig.commands, fig.scripts, jobs, secs, double(fig.events) / secs);
    std::printf("  started in:");
    for (auto& [s, n] : fig.started) std::printf(" %s %ld", s.c_str(), n);
    std::printf("\n  reached:");
    for (auto& [s, n] : fig.visited) std::printf(" %s %ld", s.c_str(), n);
    std::printf("\n  ended with input off:");
    for (auto& [s, n] : fig.inputOffAtEnd) std::printf(" %s %ld", s.c_str(), n);
    std::printf("\n  largest scene tree %zu nodes (limit %zu); %ld scripts quit the game\n", fig.maxNodes, kMaxNodes,
                fig.ended);
    std::printf("  %ld scripts broke a rule%s\n", fig.failures, crashed ? "; a process crashed" : "");
    return fig.failures || crashed ? 1 : 0;
}
