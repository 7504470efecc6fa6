// Hostile asset folders, each a copy of the game's (links to its files) with a few
// changed: pictures past the memory budget or claiming sizes they do not hold, sound
// files that are not what their names say, names that reach out of the folder, and a
// picture gone missing. Each ends in a log line and the game going on.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/mp3_check.h"
#include "engine/particles.h"
#include "engine/png_decode.h"
#include "engine/replay.h"
#include "game/app/AppDelegate.h"
#include "game/app/globals.h"
#include "game/stages/Decoration_View.h"
#include "game_fixture.h"
#include "webp_files.h"

namespace {

namespace fs = std::filesystem;

std::string Read_File(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write_File(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A scratch folder beside which nothing is the game's: `assets` in it links every file
// of the game's asset folder until a case changes one.
class Asset_Folder {
public:
    Asset_Folder() {
        static int count = 0;
        root_ = fs::temp_directory_path() / ("fw-limits-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
        fs::create_directories(dir());
        for (const auto& e : fs::directory_iterator(FW_TEST_ASSETS))
            fs::create_symlink(fs::absolute(e.path()), dir() / e.path().filename());
    }
    ~Asset_Folder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Asset_Folder(const Asset_Folder&) = delete;
    Asset_Folder& operator=(const Asset_Folder&) = delete;

    fs::path dir() const { return root_ / "assets"; }
    fs::path root() const { return root_; }
    void Remove(const std::string& name) { fs::remove(dir() / name); }
    void Write(const std::string& name, const std::string& bytes) {
        Remove(name);
        Write_File(dir() / name, bytes);
    }
    void Link(const std::string& name, const fs::path& to) {
        Remove(name);
        fs::create_symlink(to, dir() / name);
    }

private:
    fs::path root_;
};

// A valid w x h PNG of one colour, written a row at a time (64 MiB of pixels at 4096
// a side are never in memory here); about 75 KB at 4096.
void Write_Flat_Png(const fs::path& path, int w, int h) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        FAIL() << "libpng failed on " << path;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(w) * 4);
    for (int x = 0; x < w; ++x) {
        const png_byte px[4] = {200, 120, 40, 255};
        std::copy(px, px + 4, row.begin() + x * 4);
    }
    for (int y = 0; y < h; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// 69 bytes: a PNG's signature, a header claiming w x h, a little of a pixel chunk and its end.
std::string Claiming_Png(std::uint32_t w, std::uint32_t h) {
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string ihdr = "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5);
    std::string idat = "IDAT" + std::string(12, 'x');
    auto chunk = [&](const std::string& body) { return be32(std::uint32_t(body.size() - 4)) + body + be32(0); };
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk(ihdr) + chunk(idat) + chunk("IEND");
}

// The same one-colour picture as WebP lossless, as the page packs it.
void Write_Flat_Webp(const fs::path& path, int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = 200, px[i + 1] = 120, px[i + 2] = 40, px[i + 3] = 255;
    const std::string bytes = fwtest::encodeWebp(px.data(), w, h);
    ASSERT_FALSE(bytes.empty());
    Write_File(path, bytes);
}

int Count_Log(fw::Engine& e, const std::string& needle, const std::string& also = "") {
    int n = 0;
    for (const auto& l : e.logger().lines())
        n += l.text.find(needle) != std::string::npos && l.text.find(also) != std::string::npos;
    return n;
}

// ---------------------------------------------------------------- pictures

enum class Hostile { Valid_4096, Claims_4096, Valid_Webp_4096, Claims_Webp_4096 };

struct Stage_Case {
    const char* what;
    Hostile pictures;  // what every DV_*.png (73 pictures) becomes
    int threads;       // DecodeOptions::threads
};

void PrintTo(const Stage_Case& c, std::ostream* os) { *os << c.what; }

// The decoration stage on a folder where each of its own 73 pictures is 4096 a side
// (or claims to be): the pictures held never pass the budget, those that would are
// refused with one line each and shown as placeholders, and the stage plays its block
// of the whole play and leaves to the mode selection.
class Hostile_Decoration : public ::testing::TestWithParam<Stage_Case> {};

TEST_P(Hostile_Decoration, ThePicturesStayWithinTheBudgetAndTheStagePlays) {
    const Stage_Case& c = GetParam();
    Asset_Folder folder;
    const fs::path big = folder.root() / "big.png";
    switch (c.pictures) {
    case Hostile::Valid_4096: Write_Flat_Png(big, 4096, 4096); break;
    case Hostile::Claims_4096: Write_File(big, Claiming_Png(4096, 4096)); break;
    case Hostile::Valid_Webp_4096: Write_Flat_Webp(big, 4096, 4096); break;
    case Hostile::Claims_Webp_4096: Write_File(big, fwtest::claimingWebp(4096, 4096)); break;
    }
    const bool valid = c.pictures == Hostile::Valid_4096 || c.pictures == Hostile::Valid_Webp_4096;
    int replaced = 0;
    for (const auto& e : fs::directory_iterator(FW_TEST_ASSETS)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("DV_", 0) != 0) continue;
        folder.Link(name, big);
        ++replaced;
    }
    ASSERT_EQ(replaced, 73);

    frostwick::Reset_Process_Values();
    fw::EngineConfig cfg;
    cfg.assetDir = folder.dir().string();
    cfg.decode.threads = c.threads;
    auto engine = std::make_unique<fw::Engine>(cfg);
    engine->director().setOpenGLView(std::make_unique<fw::View>("Frostwick", cfg.screen));
    frostwick::Classify_Display(cfg.screen);
    engine->director().getOpenGLView()->setDesignResolutionSize(768, 1024, fw::FitPolicy::ExactFit);
    fw::TextureCache& cache = engine->textures();
    const std::size_t budget = cache.options().budgetBytes;
    std::size_t most = 0;
    auto look = [&] { most = std::max(most, cache.heldBytes()); };
    engine->setStepHook(look);

    engine->director().runWithScene(frostwick::Decoration_View::createScene());
    look();
    engine->step(fw::Engine::kFrame);
    auto stage = engine->director().getRunningScene()->getChildren().front();
    ASSERT_EQ(stage->className(), "Decoration_View");

    // Each of the stage's pictures: decoded whole, or a placeholder of the size its file
    // claims costing its own few bytes.
    int decoded = 0;
    for (const std::string& name : cache.names()) {
        if (name.rfind("DV_", 0) != 0) continue;
        std::shared_ptr<fw::Texture> t = cache.get(name);
        EXPECT_EQ(t->width, 4096) << name;
        EXPECT_FALSE(t->pending) << name;
        if (t->placeholder) {
            EXPECT_LE(t->rgba.size(), std::size_t(64 * 64 * 4)) << name;
        } else {
            ++decoded;
        }
    }
    if (valid) {
        EXPECT_GE(decoded, 1) << "the budget refuses what does not fit, not every large picture";
        EXPECT_GT(most, std::size_t(64) << 20);
    } else {
        EXPECT_EQ(decoded, 0);
        EXPECT_LT(cache.heldBytes(), std::size_t(64) << 20) << "less than one of the pictures the files claim";
    }
    // One line for each picture refused, naming it.
    const int refused = Count_Log(*engine, "past their budget");
    EXPECT_EQ(refused, static_cast<int>(cache.refusals()));
    std::set<std::string> named;
    for (const auto& l : engine->logger().lines())
        if (l.text.find("past their budget") != std::string::npos) named.insert(l.text.substr(0, l.text.find("':")));
    EXPECT_EQ(named.size(), cache.refusals()) << "no picture twice";

    // The stage's block of the whole play: its taps are taken, and its back leaves.
    const size_t sounds = engine->audio().sounds().size();
    frostwick::AppDelegate app;
    fw::ReplayDriver driver(*engine, app);
    std::string error;
    ASSERT_TRUE(driver.run(fwtest::Full_Game_Commands("Decoration_View"), error)) << error;
    std::vector<std::string> heard;
    for (size_t i = sounds; i < engine->audio().sounds().size(); ++i) heard.push_back(engine->audio().sounds()[i].name);
    EXPECT_GE(std::count(heard.begin(), heard.end(), "tap button.mp3"), 11);
    EXPECT_EQ(engine->director().runningSceneName(), "Level_Screen");
    EXPECT_LE(most, budget);
    engine->director().shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Limits, Hostile_Decoration,
    ::testing::Values(Stage_Case{"valid 4096x4096 pictures, worker threads", Hostile::Valid_4096,
                                 fw::DecodeOptions::kAuto},
                      Stage_Case{"valid 4096x4096 pictures, main-thread slices", Hostile::Valid_4096, 0},
                      Stage_Case{"69-byte files claiming 4096x4096", Hostile::Claims_4096, fw::DecodeOptions::kAuto},
                      Stage_Case{"valid 4096x4096 WebP pictures, main-thread slices", Hostile::Valid_Webp_4096, 0},
                      Stage_Case{"36-byte WebP files claiming 4096x4096", Hostile::Claims_Webp_4096,
                                 fw::DecodeOptions::kAuto}));

// A picture refused for the budget is refused for now: once forgotten and asked for
// again with room made, it is decoded.
TEST(Picture_Budget, ARefusedPictureIsTriedAgainOnceThereIsRoom) {
    Asset_Folder folder;
    for (const char* name : {"a.png", "b.png", "c.png"}) Write_Flat_Png(folder.dir() / name, 512, 512);
    fw::EngineConfig cfg;
    cfg.assetDir = folder.dir().string();
    cfg.decode.budgetBytes = std::size_t(2) << 20;  // two of them, and their files
    cfg.decode.budgetBytes += 16 << 10;
    fw::Engine e(cfg);
    fw::TextureCache& cache = e.textures();
    auto a = cache.get("a.png"), b = cache.get("b.png"), c = cache.get("c.png");
    cache.settle();
    EXPECT_FALSE(a->placeholder);
    EXPECT_FALSE(b->placeholder);
    EXPECT_TRUE(c->placeholder);
    EXPECT_EQ(c->width, 512) << "in the layout at the size its file gives";
    EXPECT_EQ(Count_Log(e, "Texture: cannot load 'c.png'", "past their budget of 2.0 MiB"), 1);
    EXPECT_EQ(cache.get("c.png"), c) << "held: the same placeholder, no second line";
    EXPECT_EQ(Count_Log(e, "'c.png'"), 1);
    a.reset();
    c.reset();
    cache.trim();
    c = cache.get("c.png");
    cache.settle();
    EXPECT_FALSE(c->placeholder);
    EXPECT_LE(cache.heldBytes(), cfg.decode.budgetBytes);
}

// ---------------------------------------------------------------- names

// Names from a data file (a particle definition's picture, or the definition itself)
// stay inside the asset folder: nothing absolute, no "..", only regular files, each
// refused at once with one line; the effect goes on with a placeholder, or empty.
TEST(Asset_Names, NamesReadFromADataFileStayInsideTheAssetFolder) {
    Asset_Folder folder;
    Write_Flat_Png(folder.root() / "outside.png", 8, 8);
    fs::create_directories(folder.dir() / "sub");
    fs::create_directories(folder.dir() / "folder.png");
    ASSERT_EQ(::mkfifo((folder.dir() / "fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder.dir() / "fifo.plist").c_str(), 0600), 0);
    const std::string plist = Read_File(fs::path(FW_TEST_ASSETS) / "play_particle.plist");
    ASSERT_NE(plist.find("<key>textureFileName</key>"), std::string::npos);

    fw::EngineConfig cfg;
    cfg.assetDir = folder.dir().string();
    fw::Engine e(cfg);
    struct Case {
        const char* name;
        const char* why;
    };
    const Case pictures[] = {
        {"/dev/stdin", "an absolute name"},
        {"/etc/passwd", "an absolute name"},
        {"../outside.png", "climbs out of the asset folder"},
        {"sub/../../outside.png", "climbs out of the asset folder"},
        {"fifo.png", "not a regular file"},
        {"folder.png", "a folder, not a file"},
    };
    int n = 0;
    for (const Case& c : pictures) {
        SCOPED_TRACE(c.name);
        // The definition as the game has it, naming this picture.
        std::string text = plist;
        const std::size_t at = text.find("<string>", text.find("<key>textureFileName</key>")) + 8;
        text.replace(at, text.find("</string>", at) - at, c.name);
        const std::string file = "hostile" + std::to_string(n++) + ".plist";
        Write_File(folder.dir() / file, text);
        auto ps = fw::ParticleSystem::create(file);
        ASSERT_FALSE(ps->isEmpty());
        EXPECT_EQ(ps->getConfig().textureFileName, c.name);
        EXPECT_EQ(Count_Log(e, "Texture: cannot load '" + std::string(c.name) + "': ", c.why), 1);
        EXPECT_TRUE(e.textures().get(c.name)->placeholder);
    }
    const Case definitions[] = {
        {"/etc/passwd", "an absolute name"},
        {"../outside.plist", "climbs out of the asset folder"},
        {"fifo.plist", "not a regular file"},
        {"sub", "a folder, not a file"},
    };
    for (const Case& c : definitions) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(fw::ParticleSystem::create(c.name)->isEmpty());
        EXPECT_EQ(Count_Log(e, "Particles: cannot read '" + std::string(c.name) + "': ", c.why), 1);
    }
}

// ---------------------------------------------------------------- sounds

// What reaches the backend: the path of each effect and music it is asked to play.
class Recording_Backend : public fw::AudioBackend {
public:
    explicit Recording_Backend(std::vector<std::string>& played) : played_(played) {}
    void playMusic(const std::string& path, bool) override { played_.push_back("music " + path); }
    int playEffect(const std::string& path, bool, float, float, float) override {
        played_.push_back(path);
        return -1;
    }

private:
    std::vector<std::string>& played_;
};

// A game sound repeated to last at least `seconds` (the encoder's header frame of each
// copy after the first is one more frame of silence).
std::string Long_Mp3(double seconds) {
    const std::string one = Read_File(fs::path(FW_TEST_ASSETS) / "Mixer run.mp3");
    std::string out;
    while (fw::checkMp3(reinterpret_cast<const unsigned char*>(out.data()), out.size()).seconds < seconds) out += one;
    return out;
}

// A RIFF/WAVE header claiming a data chunk of 4 GB, in 1,044 bytes.
std::string Riff_Claiming_4_GB() {
    std::string h = "RIFF\xff\xff\xff\xff" "WAVEfmt ";
    h += std::string("\x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0", 20);
    h += std::string("data\xf0\xff\xff\xff", 8);
    return h + std::string(1044 - h.size(), '\0');
}

// Only a file whose bytes pass as MP3 reaches the decoder: anything else is refused
// before anything is decoded or allocated for it, with one line however often it is
// played, and stays silent; a file cut short plays as far as it goes, saying so once.
TEST(Sound_Files, OnlyWholeMp3FilesReachTheDecoder) {
    Asset_Folder folder;
    const std::string tap = Read_File(fs::path(FW_TEST_ASSETS) / "tap button.mp3");
    folder.Write("riff.mp3", Riff_Claiming_4_GB());
    folder.Write("text.mp3", "not a sound at all");
    folder.Write("empty.mp3", "");
    folder.Write("id3.mp3", std::string("ID3\x04\0\0\0\0\0\x10", 10) + std::string(16, '\0'));
    folder.Write("tagged.mp3", std::string("ID3\x04\0\0\0\0\0\x10", 10) + std::string(16, '\0') + tap);
    folder.Write("huge.mp3", std::string((4 << 20) + 1, '\xff'));
    folder.Write("long.mp3", Long_Mp3(61));
    ASSERT_EQ(::mkfifo((folder.dir() / "fifo.mp3").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* line;  // logged once; empty for none
        bool effect;       // reaches the backend as an effect
        bool music;        // ... and as music
    };
    const Case cases[] = {
        {"riff.mp3", "Audio: 'riff.mp3' is not an MP3 file, it stays silent", false, false},
        {"text.mp3", "Audio: 'text.mp3' is not an MP3 file, it stays silent", false, false},
        {"empty.mp3", "Audio: 'empty.mp3' is not an MP3 file, it stays silent", false, false},
        {"id3.mp3", "Audio: 'id3.mp3' is an ID3 tag with no MP3 frame after it, it stays silent", false, false},
        {"huge.mp3", "Audio: 'huge.mp3' is a file larger than 4 MiB, it stays silent", false, false},
        {"fifo.mp3", "Audio: 'fifo.mp3' is not a regular file (a pipe or a device), it stays silent", false, false},
        {"/dev/stdin", "Audio: '/dev/stdin' is an absolute name", false, false},
        {"../x.mp3", "Audio: '../x.mp3' is a name that climbs out of the asset folder", false, false},
        {"long.mp3", "Audio: 'long.mp3' lasts longer than an effect may (60 s), it stays silent", false, true},
        {"tagged.mp3", "", true, true},
    };
    std::vector<std::string> played;
    fw::EngineConfig cfg;
    cfg.assetDir = folder.dir().string();
    fw::Engine e(cfg, std::make_unique<Recording_Backend>(played));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        played.clear();
        for (int i = 0; i < 3; ++i) {
            e.audio().playEffect(c.name);
            e.audio().playBackgroundMusic(c.name);
        }
        const std::string path = (folder.dir() / c.name).string();
        EXPECT_EQ(std::count(played.begin(), played.end(), path), c.effect ? 3 : 0);
        EXPECT_EQ(std::count(played.begin(), played.end(), "music " + path), c.music ? 3 : 0);
        EXPECT_EQ(Count_Log(e, std::string("'") + c.name + "'"), c.line[0] ? 1 : 0);
        if (c.line[0]) {
            EXPECT_EQ(Count_Log(e, c.line), 1);
        }
    }
}

// Every game sound cut to half its bytes plays as far as it goes and says so once;
// whole, none says anything.
TEST(Sound_Files, ASoundCutShortSaysSoOnceAndPlaysInPart) {
    Asset_Folder folder;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FW_TEST_ASSETS))
        if (e.path().extension() == ".mp3") names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 22u);
    for (const std::string& n : names) {
        const std::string whole = Read_File(fs::path(FW_TEST_ASSETS) / n);
        folder.Write("half " + n, whole.substr(0, whole.size() / 2));
    }
    std::vector<std::string> played;
    fw::EngineConfig cfg;
    cfg.assetDir = folder.dir().string();
    fw::Engine e(cfg, std::make_unique<Recording_Backend>(played));
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        for (int i = 0; i < 2; ++i) {
            e.audio().playEffect(n);
            e.audio().playEffect("half " + n);
        }
        EXPECT_EQ(Count_Log(e, "'" + n + "'"), 0);
        EXPECT_EQ(Count_Log(e, "Audio: 'half " + n + "' is cut short (", "it plays as far as it goes"), 1);
        EXPECT_EQ(std::count(played.begin(), played.end(), (folder.dir() / ("half " + n)).string()), 2);
    }
}

// ---------------------------------------------------------------- a missing picture

// A stage picture that is missing leaves a placeholder of the size the picture was
// made at (assets/picture_sizes.txt), so the usual moves still meet it and the whole
// play goes through to the decorated cake.
class Missing_Picture : public ::testing::TestWithParam<const char*> {};

TEST_P(Missing_Picture, ThePlaceholderKeepsThePicturesSizeAndThePlayGoesOn) {
    const std::string name = GetParam();
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(fw::readPictureSize((fs::path(FW_TEST_ASSETS) / name).string(), w, h, error)) << error;
    Asset_Folder folder;
    folder.Remove(name);

    frostwick::Reset_Process_Values();
    fw::EngineConfig cfg;
    cfg.assetDir = folder.dir().string();
    auto engine = std::make_unique<fw::Engine>(cfg);
    engine->director().setOpenGLView(std::make_unique<fw::View>("Frostwick", cfg.screen));
    std::set<std::string> seen;
    engine->setStepHook([&] { seen.insert(engine->director().runningSceneName()); });
    {
        frostwick::AppDelegate app;
        app.initGLContextAttrs();
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        fw::ReplayDriver driver(*engine, app);
        ASSERT_TRUE(driver.run(fwtest::Full_Game_Commands(), error)) << error;
        std::shared_ptr<fw::Texture> t = engine->textures().get(name);
        EXPECT_TRUE(t->placeholder);
        EXPECT_EQ(t->width, w);
        EXPECT_EQ(t->height, h);
        EXPECT_EQ(Count_Log(*engine, "Texture: cannot load '" + name + "'"), 1);
        EXPECT_EQ(seen.count("Decoration_View"), 1u) << "the stage without its picture was finished";
        engine->director().shutdown();
    }
    frostwick::Reset_Process_Values();
}

INSTANTIATE_TEST_SUITE_P(Limits, Missing_Picture, ::testing::Values("OV_Oven.png", "CA_Cake_Layer_1.png"));

}  // namespace
