// A whole play through the real frostwick binary: docs/replays/full_game.txt,
// run headless with a dump at the start of every "## Scene" block, before the
// back key and at the end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;


// The scenes the child goes through, in order, as the script's blocks name them.
const std::vector<std::string> kScenes = {"Splace_Screen", "Main_Screen",    "Level_Screen", "Cake_Making",
                                          "Process_2",     "Bowl_Fill_View", "Oven_View",    "Cake_Arrage",
                                          "Decoration_View"};

// What the child's own actions make heard while a scene runs.
struct Decisive {
    const char* scene;
    const char* sound;
    bool loop;
};
const Decisive kDecisive[] = {
    {"Main_Screen", "Correct Put.mp3", false},      // the play button
    {"Level_Screen", "Correct Put.mp3", false},     // the first mode icon
    {"Cake_Making", "ingredients_out.mp3", false},  // a scoop of flour lands
    {"Cake_Making", "add_powder.mp3", false},       // the baking powder
    {"Cake_Making", "Dry Fruit Crush pour in glass.mp3", true},  // the mixing hand
    {"Process_2", "add_powder.mp3", false},         // the sugar
    {"Process_2", "drop_oil.mp3", false},           // the vanilla
    {"Process_2", "add batter.mp3", false},         // the butter
    {"Process_2", "crack egg.mp3", false},
    {"Process_2", "Pour water.mp3", false},         // the milk
    {"Process_2", "Mixer run.mp3", true},           // the blender
    {"Process_2", "7reset.mp3", false},             // the sprinkles
    {"Process_2", "Dry Fruit Crush pour in glass.mp3", true},    // the spoon
    {"Bowl_Fill_View", "Pour water.mp3", false},
    {"Oven_View", "Mixer run.mp3", false},          // the switch turned on
    {"Cake_Arrage", "pencil_color.mp3", false},     // the pen on a layer
    {"Cake_Arrage", "tool_particle.mp3", false},    // a layer done
    {"Decoration_View", "tool_particle.mp3", false},  // an item on the cake
};

// The item chosen in each category, as the script taps them.
const int kItems[6] = {1, 2, 0, 4, 2, 1};

class FullPlay : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("fw-full-play-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The committed script with the dumps put in; returns the block names in order.
    std::vector<std::string> Write_Script() {
        std::ifstream in(fs::path(FW_SOURCE_DIR) / "docs/replays/full_game.txt");
        EXPECT_TRUE(in.good());
        std::ofstream out(dir_ / "full.txt");
        std::vector<std::string> blocks;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("## ", 0) == 0) {
                std::istringstream words(line.substr(3));
                std::string name;
                words >> name;
                out << "dump " << Path(blocks.size()) << "\n";
                blocks.push_back(name);
            }
            if (line.rfind("back", 0) == 0) out << "dump " << (dir_ / "before_back.json").string() << "\n";
            out << line << "\n";
        }
        out << "dump " << (dir_ / "end.json").string() << "\n";
        return blocks;
    }
    std::string Path(size_t block) const { return (dir_ / ("block_" + std::to_string(block) + ".json")).string(); }
    int Run(std::string& output) {
        std::string cmd = std::string(FW_FROSTWICK_BIN) + " --headless --script " + (dir_ / "full.txt").string() +
                          " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p)) output += buf;
        int status = p ? ::pclose(p) : -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static json Load(const fs::path& file) {
        std::ifstream in(file);
        return json::parse(in);
    }
    static const json* Find(const json& node, const std::string& name) {
        if (node.is_object() && node.value("name", "") == name) return &node;
        if (node.is_object() && node.contains("children"))
            for (auto& c : node["children"])
                if (auto* f = Find(c, name)) return f;
        return nullptr;
    }
    fs::path dir_;
};

TEST_F(FullPlay, AChildPlaysFromLaunchToTheDecoratedCakeAndBack) {
    const std::vector<std::string> blocks = Write_Script();
    ASSERT_EQ(blocks, kScenes) << "the script's blocks";
    std::string output;
    ASSERT_EQ(Run(output), 0) << output;

    std::vector<json> at;  // the dump at the start of each block
    for (size_t i = 0; i < blocks.size(); ++i) at.push_back(Load(Path(i)));
    const json before_back = Load(dir_ / "before_back.json");
    const json end = Load(dir_ / "end.json");

    // Each block starts on its own scene, settled, taking touches, with no loop left over.
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(blocks[i]);
        EXPECT_EQ(at[i]["scene"], blocks[i]);
        EXPECT_EQ(at[i]["transition"], false);
        EXPECT_EQ(at[i]["touch_enabled"], true);
        EXPECT_EQ(at[i]["looping"], json::array());
    }

    // Every scene was left by what the child did there: its decisive sounds were
    // requested between the start of its block and the start of the next.
    auto window = [&](const std::string& scene, double& from, double& to) {
        for (size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i] == scene) {
                from = at[i]["time"].get<double>();
                to = i + 1 < blocks.size() ? at[i + 1]["time"].get<double>() : before_back["time"].get<double>();
            }
    };
    for (const auto& d : kDecisive) {
        SCOPED_TRACE(std::string(d.scene) + ": " + d.sound);
        double from = 0, to = 0;
        window(d.scene, from, to);
        bool heard = false;
        for (const auto& s : end["sounds"]) {
            const double t = s["t"].get<double>();
            heard |= s["name"] == d.sound && s["loop"] == d.loop && t >= from && t < to;
        }
        EXPECT_TRUE(heard);
    }
    // The drops the stages log where they land: the batter bowl on the first mold, the first baked mold tapped.
    auto logged = [&](const std::string& scene, const std::string& text) {
        double from = 0, to = 0;
        window(scene, from, to);
        for (const auto& l : end["log"])
            if (l["text"] == text && l["t"].get<double>() >= from && l["t"].get<double>() < to) return true;
        return false;
    };
    EXPECT_TRUE(logged("Bowl_Fill_View", "Vec2(POSX*187,POSY*560)"));
    EXPECT_TRUE(logged("Cake_Arrage", "Vec2(POSX*374,POSY*724)"));
    // The log holds the game's own debug lines and nothing else.
    const std::regex own(R"(Vec2\(POSX\*-?\d+,POSY\*-?\d+\)|Sound_Play\.{4}|Appriciation\.{4})"
                         R"(|Tovin\(tempScreenSize Height [\d.]+\)|Hii Iphon (5|5s|4|6)\.{3}|scale Here Change\.{3})");
    for (const auto& l : end["log"]) EXPECT_TRUE(std::regex_match(l["text"].get<std::string>(), own)) << l["text"];

    // The decorated cake carries the six chosen items.
    EXPECT_EQ(before_back["scene"], "Decoration_View");
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        const json* cake = Find(before_back["nodes"], "Main_Cake[" + std::to_string(c) + "]");
        ASSERT_NE(cake, nullptr);
        EXPECT_EQ((*cake)["tag"], kItems[c]);
        EXPECT_EQ((*cake)["visible"], true);
        EXPECT_EQ((*cake)["picture"],
                  "DC_Main_Cake_" + std::to_string(c + 1) + "_" + std::to_string(kItems[c] + 1) + ".png");
    }
    EXPECT_EQ(before_back["looping"], json::array());

    // The back key lands on the mode selection, which is ready for the next play.
    EXPECT_EQ(end["scene"], "Level_Screen");
    EXPECT_EQ(end["transition"], false);
    EXPECT_EQ(end["ended"], false);
    EXPECT_EQ(end["looping"], json::array());
    EXPECT_NE(Find(end["nodes"], "Mode_Icon[0]"), nullptr);
    bool ad = false;
    for (const auto& c : end["services"])
        ad |= c["op"] == "ad_show" && c["arg"] == "gameover" && c["t"].get<double>() >= before_back["time"].get<double>();
    EXPECT_TRUE(ad) << "the mode selection's ad on the way back";
}

}  // namespace
