// Pictures decoded ahead of drawing: on worker threads and in main-thread
// slices alike, bad files, leaving a scene mid-decode, the window's drawing
// while a picture decodes, memory that follows the scene, and pictures asked for
// ahead of need.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/png_decode.h"
#include "engine/render.h"
#include "engine/platform/sdl_render.h"
#include "engine/texture.h"
#include "png_files.h"

namespace {

namespace fs = std::filesystem;

// A w x h PNG of one colour (0xRRGGBBAA).
void writePng(const fs::path& path, int w, int h, Uint32 rgba) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_FillRect(s, nullptr, rgba);
    fwtest::savePng(s, path.string());
    SDL_FreeSurface(s);
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A saved shot as RGBA32, or null when it cannot be read.
SDL_Surface* readRgba(const std::string& path) {
    SDL_Surface* loaded = fwtest::loadPng(path);
    if (!loaded) return nullptr;
    SDL_Surface* img = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return img;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Mode {
    const char* name;
    int threads;  // 0: main-thread slices
};

void PrintTo(const Mode& m, std::ostream* os) { *os << m.name; }

class TextureTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("fwtex-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(dir_);
        writePng(dir_ / "red.png", 30, 20, 0xff0000ff);
        writePng(dir_ / "green.png", 12, 34, 0x00ff00ff);
        writePng(dir_ / "blue.png", 660, 992, 0x0000ffff);
    }
    void TearDown() override {
        engine_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fw::Engine& start(fw::DecodeOptions decode) {
        decode.threads = GetParam().threads;
        fw::EngineConfig cfg;
        cfg.assetDir = dir_.string();
        cfg.decode = decode;
        engine_ = std::make_unique<fw::Engine>(cfg);
        engine_->director().setOpenGLView(std::make_unique<fw::View>("test", fw::Size(768, 1024)));
        return *engine_;
    }
    fw::TextureCache& cache() { return engine_->textures(); }
    // The window's options with the smallest slices and a frame's share of `aheadFrame`
    // seconds, and big.png (500x700) beside the others.
    fw::Engine& startWithBigPicture(double aheadFrame) {
        writePng(dir_ / "big.png", 500, 700, 0x808080ff);
        fw::DecodeOptions window = windowOptions();
        window.sliceSeconds = 1e-9;
        window.aheadFrameSeconds = aheadFrame;
        return start(window);
    }
    // As the window build decodes: no waiting to draw, pixels dropped once uploaded when `drop`.
    static fw::DecodeOptions windowOptions(bool drop = false) {
        fw::DecodeOptions o;
        o.waitToDraw = false;
        o.dropUploaded = drop;
        return o;
    }
    // Log lines holding `needle` (and `also`).
    int logged(const std::string& needle, const std::string& also = "") const {
        int n = 0;
        for (const auto& l : engine_->logger().lines())
            n += l.text.find(needle) != std::string::npos && l.text.find(also) != std::string::npos;
        return n;
    }

    static inline int counter_ = 0;
    fs::path dir_;
    std::unique_ptr<fw::Engine> engine_;
};

TEST_P(TextureTest, SizeAtOnceAndTheSamePixelsOnceDecoded) {
    start({});
    EXPECT_EQ(cache().threads(), GetParam().threads);
    std::vector<std::shared_ptr<fw::Texture>> got;
    for (const char* f : {"red.png", "green.png", "blue.png"}) got.push_back(cache().get(f));
    EXPECT_EQ(got[1]->width, 12);
    EXPECT_EQ(got[1]->height, 34);
    EXPECT_EQ(got[2]->width, 660);
    EXPECT_EQ(cache().get("green.png"), got[1]);  // one copy per name

    cache().settle();
    for (auto& t : got) {
        ASSERT_FALSE(t->pending) << t->name;
        fw::Texture direct;
        std::string error;
        ASSERT_TRUE(fw::decodeImage(cache().pathOf(t->name), direct, error));
        EXPECT_EQ(t->rgba, direct.rgba) << t->name;
        EXPECT_FALSE(t->placeholder);
    }
    EXPECT_EQ(cache().pendingCount(), 0u);
    EXPECT_EQ(logged("cannot load"), 0);
}

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// A PNG header (signature and IHDR) claiming w x h pixels, and nothing after it.
std::string pngHeader(const std::string& png, std::uint32_t w, std::uint32_t h) {
    std::string head = png.substr(0, 33);
    for (int i = 0; i < 4; ++i) {
        head[16 + i] = static_cast<char>(w >> (24 - 8 * i));
        head[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    return head;
}

// Every kind of bad file gives the placeholder and one log line naming it and
// why; a broken one with a good header keeps the header's size for the layout.
// Only PNG is decoded: files that look like other formats never reach their loaders.
TEST_P(TextureTest, BadFilesGiveThePlaceholderAndOneLogLine) {
    const std::string png = readBytes(dir_ / "blue.png");
    writeBytes(dir_ / "cut.png", png.substr(0, 60));
    writeBytes(dir_ / "text.png", "not a picture at all");
    writeBytes(dir_ / "huge.png", pngHeader(png, 0x7f7f7f7f, 0x7f7f7f7f));  // about two billion a side
    writeBytes(dir_ / "wide.png", pngHeader(png, 4097, 1));
    writeBytes(dir_ / "zerowide.png", pngHeader(png, 0, 5));
    writeBytes(dir_ / "empty.png", pngHeader(png, 0, 0));
    writeBytes(dir_ / "head.png", png.substr(0, 10));
    // An IDAT chunk claiming two gigabytes in a small file.
    writeBytes(dir_ / "claim.png", png.substr(0, 33) + fromHex("7fffffff49444154") + std::string(64, 'x'));
    // Aborted SDL_image's XCF loader (an allocation of gigabytes).
    writeBytes(dir_ / "xcf.png", fromHex("67696d702078636620470d0a4749061a0a002c001a0a002c0000ae426082"));
    std::string bmp = "BM" + std::string(52, '\0');
    bmp[10] = 54, bmp[14] = 40, bmp[18] = bmp[22] = 4, bmp[26] = 1, bmp[28] = 32;
    writeBytes(dir_ / "bmp.png", bmp);
    writeBytes(dir_ / "svg.png", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>");
    // A damaged tRNS chunk on which libpng, through SDL_image, repeats its CRC error for ever.
    writeBytes(dir_ / "trns.png",
               fromHex("89504e470d0a1a0a0000000d49484452000000180000002008030000003f80480a00000039504c5445ffffffffffffff"
                       "ffffffffffffffffffffffffffff000000ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
                       "ffffd56e223c0000661274524e53035a37b70011ee00fc016c4ad8c3a0e3218e71e96c89000000e74944415428cf9592"
                       "ebb68420088577850add87f77fd8833a1a35333f0e6b45b9bf1005902e13710b246ff20d202dafdbb2fd4c5839ffffff"
                       "ffffffffffffffffffffffffffffffffd56e223c0000001274524e53035a37b70211ee00fc016c3a1a353303f00c6821"
                       "b0d4d3134c5664bb6788fab018927c03e5c4ff0275ab9fc97f1f57c4f6ba5d308672c112e26ad54b5206844dc81dcc6e"
                       "eed535376e2de258ae7e644fcb7ec478ec4bf0adcd53629fe1841b8f3670a81b403ea75d84dcb4ff01b97c1defc784e8"
                       "530000000049454ef0adcd53629fe1841b8f3670a81b403ea75d84dcb4ff01b97c1defc784e8530000000049454e44ae"
                       "426082"));
    struct Case {
        const char* file;
        int w, h;
        bool atOnce;  // known bad before any decoding
        const char* why;
    };
    const Case cases[] = {
        {"missing.png", 64, 64, true, "Couldn't open"},
        {"text.png", 64, 64, true, "not a PNG file"},
        {"xcf.png", 64, 64, true, "not a PNG file"},
        {"bmp.png", 64, 64, true, "not a PNG file"},
        {"svg.png", 64, 64, true, "not a PNG file"},
        {"huge.png", 64, 64, true, "2139062143x2139062143 pixels"},
        {"wide.png", 64, 64, true, "4097x1 pixels"},
        {"zerowide.png", 64, 64, true, "0x5 pixels"},
        {"empty.png", 64, 64, true, "0x0 pixels"},
        {"head.png", 64, 64, true, "cut short"},
        {"", 64, 64, true, "empty file name"},
        {"cut.png", 660, 992, false, "damaged PNG"},
        {"trns.png", 24, 32, false, "damaged PNG"},
        {"claim.png", 660, 992, false, "a chunk runs past the end"},
    };
    start({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string line = std::string("Texture: cannot load '") + c.file + "'";
        auto t = cache().get(c.file);
        EXPECT_EQ(t->width, c.w);
        EXPECT_EQ(t->height, c.h);
        EXPECT_EQ(logged(line), c.atOnce ? 1 : 0);
        EXPECT_EQ(t->pending, !c.atOnce);
        cache().settle();
        EXPECT_TRUE(t->placeholder);
        EXPECT_FALSE(t->pending);
        // Its own pixels, however large the picture it stands in for.
        EXPECT_EQ(t->rgba.size(), static_cast<std::size_t>(t->pixelWidth()) * t->pixelHeight() * 4);
        EXPECT_LE(t->rgba.size(), std::size_t(64 * 64 * 4));
        EXPECT_EQ(logged(line), 1);
        EXPECT_EQ(logged(line, c.why), 1) << "names why";
        // Forgotten and asked for again: the same placeholder, no second line.
        t.reset();
        cache().trim();
        t = cache().get(c.file);
        cache().settle();
        EXPECT_TRUE(t->placeholder);
        EXPECT_EQ(t->width, c.w);
        EXPECT_EQ(logged(line), 1);
    }
}

// Scenes replaced, and the engine destroyed, while their pictures decode.
TEST_P(TextureTest, LeavingWhileDecodingNeitherCrashesNorKeepsThePictures) {
    for (int i = 0; i < 24; ++i) writePng(dir_ / ("big" + std::to_string(i) + ".png"), 500, 700, 0x808080ff);
    fw::Engine& e = start({});
    std::weak_ptr<fw::Texture> first;
    for (int round = 0; round < 3; ++round) {
        auto scene = fw::Scene::create();
        for (int i = 0; i < 24; ++i) scene->addChild(fw::Sprite::create("big" + std::to_string(i) + ".png"));
        auto sprite = static_cast<fw::Sprite*>(scene->getChildren()[0].get());
        if (round == 0) first = e.textures().get(sprite->getFile());
        e.director().replaceScene(scene);
        e.textures().trim();  // nothing is dropped while the scene holds its pictures
        EXPECT_EQ(e.textures().size(), 24u);
    }
    // Scenes that never drew still hold their pictures until they go.
    EXPECT_FALSE(first.expired());
    e.director().replaceScene(fw::Scene::create());
    e.step(fw::Engine::kFrame);
    e.step(fw::Engine::kFrame);
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(e.textures().size(), 0u);
    EXPECT_EQ(e.textures().pendingCount(), 0u);

    // The engine goes with decodes still queued.
    auto scene = fw::Scene::create();
    for (int i = 0; i < 24; ++i) scene->addChild(fw::Sprite::create("big" + std::to_string(i) + ".png"));
    e.director().replaceScene(scene);
    scene.reset();
    engine_.reset();
}

// The window build: a sprite that changes picture shows the previous one until
// the new one is decoded; one with nothing to show yet waits for its picture.
TEST_P(TextureTest, WindowDrawingShowsThePreviousPictureWhileTheNewOneDecodes) {
    fw::DecodeOptions window;
    window.waitToDraw = false;
    window.sliceSeconds = 0;  // nothing decodes unless drawing needs it
    fw::Engine& e = start(window);
    auto scene = fw::Scene::create();
    fw::Sprite* s = scene->add(fw::Sprite::create("red.png"));
    e.director().runWithScene(scene);
    // Drawing decodes a small picture itself only on the main thread; a worker
    // may not be given the core within the draw's short wait.
    if (GetParam().threads != 0) e.textures().settle();
    fw::DrawList list;
    e.director().buildDrawList(list);
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_EQ(list.quads[0].texture->name, "red.png");
    EXPECT_FALSE(list.quads[0].texture->pending);

    s->setTexture("green.png");
    EXPECT_EQ(s->getContentSize().width, 12);
    if (GetParam().threads == 0) {
        e.director().buildDrawList(list);
        EXPECT_EQ(list.quads[0].texture->name, "red.png");
    }
    e.textures().settle();
    e.director().buildDrawList(list);
    EXPECT_EQ(list.quads[0].texture->name, "green.png");
}

// A frame animation asks for all its pictures when it is made, so they decode
// with the scene's others and not when each frame comes up.
TEST_P(TextureTest, AnimationFramesAreAskedForWhenTheActionIsMade) {
    fw::Engine& e = start({});
    auto action = fw::animate({"green.png", "blue.png"}, 0.5f);
    EXPECT_EQ(e.textures().size(), 2u);
    e.textures().settle();
    e.textures().trim();  // the action holds them
    EXPECT_EQ(e.textures().size(), 2u);
    EXPECT_FALSE(e.textures().get("blue.png")->pending);
    action.reset();
    e.textures().trim();
    EXPECT_EQ(e.textures().size(), 0u);
}

// Without threads pump() decodes in slices, oldest first, stopping inside a picture
// when the time is up and going on from there: the smallest slice is one piece of
// the file a frame.
TEST_P(TextureTest, SlicesStopInsideAPictureAndGoOnFromThere) {
    if (GetParam().threads != 0) GTEST_SKIP() << "slices are the no-thread path";
    fw::DecodeOptions window = windowOptions();
    window.sliceSeconds = 1e-9;
    window.aheadFrameSeconds = 0;
    fw::Engine& e = start(window);
    auto a = e.textures().get("red.png"), b = e.textures().get("green.png"), c = e.textures().get("blue.png");
    EXPECT_EQ(e.textures().pendingCount(), 3u);
    e.textures().pump();
    EXPECT_FALSE(a->pending);
    EXPECT_EQ(e.textures().pendingCount(), 2u);
    e.step(fw::Engine::kFrame);
    EXPECT_FALSE(b->pending);
    int frames = 0;
    for (; c->pending && frames < 1000; ++frames) e.step(fw::Engine::kFrame);
    EXPECT_GT(frames, 2);
    EXPECT_EQ(e.textures().pendingCount(), 0u);
    fw::Texture direct;
    std::string error;
    ASSERT_TRUE(fw::decodeImage(e.textures().pathOf("blue.png"), direct, error));
    EXPECT_EQ(c->rgba, direct.rgba);
}

// Uploads ahead of drawing, pixels freed once uploaded (window build), and GPU
// copies released with their scene.
TEST_P(TextureTest, MemoryFollowsTheScene) {
    fw::DecodeOptions window;
    window.waitToDraw = false;
    window.dropUploaded = true;
    fw::Engine& e = start(window);
    auto renderer = fw::makeSoftwareRenderer(768, 1024);
    ASSERT_TRUE(renderer);

    auto first = fw::Scene::create();
    first->add(fw::Sprite::create("red.png"))->setPosition(384, 512);
    first->add(fw::Sprite::create("green.png"));
    e.director().runWithScene(first);
    e.textures().settle();
    renderer->uploadAhead(e.textures(), 1.0);
    EXPECT_EQ(renderer->textureCount(), 2u);
    EXPECT_EQ(e.textures().nextToUpload(), nullptr);
    std::weak_ptr<fw::Texture> red = e.textures().get("red.png");
    EXPECT_TRUE(red.lock()->uploaded);
    EXPECT_TRUE(red.lock()->rgba.empty());

    // Drawn from the renderer's copy.
    fw::DrawList list;
    e.director().buildDrawList(list);
    renderer->render(list);
    const std::string shot = (dir_ / "shot.png").string();
    ASSERT_TRUE(renderer->savePng(shot));
    SDL_Surface* img = readRgba(shot);
    ASSERT_TRUE(img);
    const auto* px = static_cast<const std::uint8_t*>(img->pixels) + 512 * img->pitch + 384 * 4;
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    SDL_FreeSurface(img);

    auto second = fw::Scene::create();
    second->add(fw::Sprite::create("green.png"));
    second->add(fw::Sprite::create("blue.png"));
    first.reset();
    e.director().replaceSceneFade(second, 1.0f);
    for (int i = 0; i < 30; ++i) {
        e.step(fw::Engine::kFrame);
        e.director().buildDrawList(list);
        renderer->render(list);
    }
    EXPECT_FALSE(red.expired());  // the scene being left still shows it
    for (int i = 0; i < 60; ++i) {
        e.step(fw::Engine::kFrame);
        e.director().buildDrawList(list);
        renderer->render(list);
    }
    EXPECT_TRUE(red.expired());
    EXPECT_EQ(e.textures().size(), 2u);
    EXPECT_EQ(renderer->textureCount(), 2u);
}

// Pictures asked for ahead: held through trim() until a later set leaves them out,
// decoded after those asked for, and counted as ahead once a scene asks for them.
TEST_P(TextureTest, PrefetchedPicturesAreHeldUntilASetLeavesThemOut) {
    fw::Engine& e = start({});
    e.textures().prefetch({"blue.png", "green.png"});
    EXPECT_EQ(e.textures().size(), 2u);
    auto red = e.textures().get("red.png");
    e.textures().settle();  // what was asked for; not what was asked for ahead
    EXPECT_FALSE(red->pending);
    if (GetParam().threads == 0) {
        EXPECT_TRUE(e.textures().prefetched()[0]->pending);
    }
    e.textures().trim();
    EXPECT_EQ(e.textures().size(), 3u);

    auto green = e.textures().get("green.png");
    EXPECT_FALSE(green->ahead);
    e.textures().settle();
    EXPECT_FALSE(green->pending);
    EXPECT_EQ(green->rgba.size(), 12u * 34u * 4u);
    const fw::TextureCache::Counts& n = e.textures().counts();
    EXPECT_EQ(n.onDemand, 1u);
    EXPECT_EQ(n.ahead + n.aheadPending, 1u);

    // A new set lets go of blue at once (nobody else holds it), keeps green.
    e.textures().prefetch({"green.png"});
    EXPECT_EQ(e.textures().size(), 2u);
    green.reset();
    e.textures().trim();
    EXPECT_EQ(e.textures().size(), 2u);
    e.textures().prefetch({});
    EXPECT_EQ(e.textures().size(), 1u);
    EXPECT_EQ(e.textures().pendingCount(), 0u);
}

// In the window the headers of pictures asked for ahead are read over the pumps that
// follow, one a pump at least, in the order given: the same set as read at once, the
// limit applied alike, and the earlier set held until the new one is through.
TEST_P(TextureTest, PicturesAskedForAheadAreTakenInOverPumpsAsAtOnce) {
    writePng(dir_ / "big.png", 500, 700, 0x808080ff);
    constexpr std::size_t kRed = 30 * 20 * 4, kGreen = 12 * 34 * 4, kBlue = 660 * 992 * 4;
    struct Case {
        const char* what;
        double seconds;  // aheadHeaderSeconds
    };
    const Case cases[] = {{"at once", 0}, {"a header a pump", 1e-9}};
    const std::vector<std::string> taken{"green.png", "blue.png", "red.png"};  // big.png past the limit
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fw::DecodeOptions o = windowOptions();
        o.aheadHeaderSeconds = c.seconds;
        o.aheadBytes = kRed + kGreen + kBlue;
        fw::Engine& e = start(o);
        auto red = e.textures().get("red.png");  // a scene's: counted first, taken in at once
        e.textures().prefetch({"big.png"});
        while (e.textures().aheadWaiting() > 0) e.textures().pump();
        ASSERT_EQ(e.textures().prefetched().size(), 1u);
        const std::weak_ptr<fw::Texture> big = e.textures().prefetched()[0];
        e.textures().prefetch({"green.png", "blue.png", "red.png", "big.png"});
        int pumps = 0;
        for (; e.textures().aheadWaiting() > 0 && pumps < 100; ++pumps) {
            EXPECT_FALSE(big.expired()) << "the earlier set let go of before the new one is through";
            e.textures().pump();
        }
        EXPECT_EQ(pumps, c.seconds > 0 ? 2 : 0) << "green's and blue's headers, one a pump";
        std::vector<std::string> names;
        for (const auto& t : e.textures().prefetched()) names.push_back(t->name);
        EXPECT_EQ(names, taken);
        EXPECT_TRUE(big.expired());
        EXPECT_EQ(e.textures().names(), (std::vector<std::string>{"blue.png", "green.png", "red.png"}));
    }
}

// Asking ahead never logs: a picture that cannot be decoded is logged once, when
// get() asks for it, and shows the placeholder, as it would have without asking ahead.
TEST_P(TextureTest, APrefetchedBadPictureIsLoggedWhenAskedFor) {
    writeBytes(dir_ / "text.png", "not a picture at all");
    const std::string png = readBytes(dir_ / "blue.png");
    writeBytes(dir_ / "damaged.png", png.substr(0, png.size() / 2));  // header intact, pixels cut short
    struct Case {
        const char* file;
        const char* why;
        int w;
    };
    const Case cases[] = {{"text.png", "not a PNG", 64}, {"damaged.png", "damaged PNG", 660}};
    fw::Engine& e = start({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        e.textures().prefetch({c.file});
        ASSERT_EQ(e.textures().prefetched().size(), 1u);
        e.textures().wait(*e.textures().prefetched()[0]);  // decoded (and failed) before anyone asks
        e.step(fw::Engine::kFrame);
        EXPECT_EQ(logged("cannot load", c.file), 0);
        auto t = e.textures().get(c.file);
        e.textures().settle();
        EXPECT_TRUE(t->placeholder);
        EXPECT_EQ(t->width, c.w);
        EXPECT_EQ(logged("cannot load", c.file), 1);
        EXPECT_EQ(logged(c.why, c.file), 1);
        e.textures().get(c.file);
        t.reset();
        e.textures().prefetch({});
        e.textures().trim();
        e.textures().get(c.file);
        e.textures().settle();
        EXPECT_EQ(logged("cannot load", c.file), 1);
    }
}

// A file not in the folder is not asked for ahead (the browser may still be fetching
// it): asked for once it is there, it decodes; asked for while it is not, it is logged.
TEST_P(TextureTest, AFileNotThereYetIsLeftToWhenItIsAskedFor) {
    fw::Engine& e = start({});
    e.textures().prefetch({"late.png", "missing.png", "green.png"});
    ASSERT_EQ(e.textures().prefetched().size(), 1u);
    EXPECT_EQ(e.textures().prefetched()[0]->name, "green.png");
    EXPECT_EQ(e.textures().size(), 1u);
    writePng(dir_ / "late.png", 40, 50, 0x123456ff);
    auto late = e.textures().get("late.png");
    auto missing = e.textures().get("missing.png");
    e.textures().settle();
    EXPECT_FALSE(late->placeholder);
    EXPECT_EQ(late->rgba.size(), 40u * 50u * 4u);
    EXPECT_TRUE(missing->placeholder);
    EXPECT_EQ(logged("cannot load", "late.png"), 0);
    EXPECT_EQ(logged("Couldn't open", "missing.png"), 1);
}

// The set changed, the scene left and the engine destroyed while pictures asked
// for ahead are still decoding.
TEST_P(TextureTest, LeavingWhilePrefetchingNeitherCrashesNorKeepsThePictures) {
    std::vector<std::string> big;
    for (int i = 0; i < 16; ++i) {
        big.push_back("big" + std::to_string(i) + ".png");
        writePng(dir_ / big.back(), 500, 700, 0x808080ff);
    }
    fw::Engine& e = start(windowOptions());
    e.textures().prefetch(big);
    e.step(fw::Engine::kFrame);
    e.textures().prefetch({});
    EXPECT_EQ(e.textures().size(), 0u);
    EXPECT_EQ(e.textures().pendingCount(), 0u);
    e.textures().prefetch(big);
    e.step(fw::Engine::kFrame);
    engine_.reset();
}

// Pictures asked for ahead stop where the pixels held would pass the limit; the
// scene's own count, and those asked for ahead already are not counted twice.
TEST_P(TextureTest, PrefetchStopsAtTheLimitOnThePixelsHeld) {
    fw::DecodeOptions limited;
    limited.aheadBytes = 660 * 992 * 4 + 30 * 20 * 4;
    fw::Engine& e = start(limited);
    auto red = e.textures().get("red.png");
    e.textures().prefetch({"blue.png", "green.png"});  // green would pass it
    ASSERT_EQ(e.textures().prefetched().size(), 1u);
    EXPECT_EQ(e.textures().prefetched()[0]->name, "blue.png");
    e.textures().prefetch({"blue.png"});  // the same set again: blue stays
    EXPECT_EQ(e.textures().prefetched().size(), 1u);
    red.reset();
    e.textures().trim();
    e.textures().prefetch({"green.png", "blue.png"});  // both fit now
    EXPECT_EQ(e.textures().prefetched().size(), 2u);
}

// Without threads, pictures asked for ahead decode after those asked for, one at a
// time; one asked for while another asked for ahead is half done goes first, and
// the half-done one goes on after it.
TEST_P(TextureTest, SlicesDecodeAheadAfterWhatIsAskedFor) {
    if (GetParam().threads != 0) GTEST_SKIP() << "slices are the no-thread path";
    fw::DecodeOptions window = windowOptions();
    window.sliceSeconds = 1e-9;
    window.aheadFrameSeconds = 0;
    fw::Engine& e = start(window);
    e.textures().prefetch({"blue.png", "red.png"});
    auto green = e.textures().get("green.png");
    e.textures().pump();
    EXPECT_FALSE(green->pending);
    const auto& ahead = e.textures().prefetched();
    EXPECT_TRUE(ahead[0]->pending);
    e.textures().pump();  // blue begun
    EXPECT_TRUE(ahead[0]->pending);
    EXPECT_TRUE(ahead[1]->pending);
    auto red = e.textures().get("red.png");
    e.textures().pump();
    EXPECT_FALSE(red->pending);
    EXPECT_TRUE(ahead[0]->pending);
    for (int i = 0; ahead[0]->pending && i < 1000; ++i) e.textures().pump();
    fw::Texture direct;
    std::string error;
    ASSERT_TRUE(fw::decodeImage(e.textures().pathOf("blue.png"), direct, error));
    EXPECT_EQ(ahead[0]->rgba, direct.rgba);
}

// Decodes may use the frame's share beyond the slice, less the frame's earlier work;
// the frame after one that did keeps to the slice.
TEST_P(TextureTest, SlicesGetTheFramesShareEveryOtherFrame) {
    if (GetParam().threads != 0) GTEST_SKIP() << "slices are the no-thread path";
    fw::Engine& e = startWithBigPicture(1.0);
    e.textures().prefetch({"blue.png"});
    const auto& ahead = e.textures().prefetched();
    e.textures().pump(1.0);  // the frame's earlier work took its share: the slice only
    EXPECT_TRUE(ahead[0]->pending);
    e.textures().pump();
    EXPECT_FALSE(ahead[0]->pending);
    auto big = e.textures().get("big.png");
    e.textures().pump();  // the frame after one past its slice
    EXPECT_TRUE(big->pending);
    e.textures().pump();
    EXPECT_FALSE(big->pending);
}

// A browser frame begun with more time for decodes (the page's loader alone on screen)
// decodes past the usual share; the next frame keeps to the share again.
TEST_P(TextureTest, AFrameGivenMoreTimeDecodesBeyondTheShare) {
    if (GetParam().threads != 0) GTEST_SKIP() << "slices are the no-thread path";
    fw::Engine& e = startWithBigPicture(0);
    auto blue = e.textures().get("blue.png");
    e.textures().beginFrame(1.0);
    e.textures().pump();
    EXPECT_FALSE(blue->pending);
    auto big = e.textures().get("big.png");
    e.textures().beginFrame();
    e.textures().pump();
    EXPECT_TRUE(big->pending);
}

// A picture the frame shows that is not on the GPU yet, small or large, waits for a frame
// with time for it; the frame is held back meanwhile instead of uploading it anyway.
TEST_P(TextureTest, WindowFramesWithNoTimeLeftHoldBackWhatIsNotUploaded) {
    writePng(dir_ / "big.png", 500, 700, 0x808080ff);
    for (const char* file : {"red.png", "big.png"}) {
        SCOPED_TRACE(file);
        fw::Engine& e = start(windowOptions());
        auto renderer = fw::makeSoftwareRenderer(768, 1024);
        ASSERT_TRUE(renderer);
        auto scene = fw::Scene::create();
        scene->add(fw::Sprite::create(file))->setPosition(384, 512);
        e.director().runWithScene(scene);
        e.textures().settle();
        fw::DrawList list;
        e.director().buildDrawList(list);
        ASSERT_FALSE(list.missing);
        EXPECT_FALSE(renderer->uploadFor(list, 0));
        EXPECT_EQ(renderer->textureCount(), 0u);
        EXPECT_TRUE(renderer->uploadFor(list, 1.0));
        EXPECT_EQ(renderer->textureCount(), 1u);
        renderer.reset();
        engine_.reset();
    }
}

// The window's frames: a large picture goes to the GPU in row bands, and the frame
// that shows it is drawn once it is all there, every band in its place.
TEST_P(TextureTest, WindowFramesShowALargePictureUploadedInBandsWhole) {
    SDL_Surface* bands = SDL_CreateRGBSurfaceWithFormat(0, 768, 1024, 32, SDL_PIXELFORMAT_RGBA8888);
    for (int i = 0; i < 16; ++i) {
        const SDL_Rect r{0, i * 64, 768, 64};
        SDL_FillRect(bands, &r, (Uint32(i * 16) << 24) | (Uint32(255 - i * 16) << 16) | (Uint32(i * 8) << 8) | 0xff);
    }
    fwtest::savePng(bands, (dir_ / "bands.png").string());
    SDL_FreeSurface(bands);
    fw::Engine& e = start(windowOptions(true));
    auto renderer = fw::makeSoftwareRenderer(768, 1024);
    ASSERT_TRUE(renderer);
    auto scene = fw::Scene::create();
    scene->add(fw::Sprite::create("bands.png"))->setPosition(384, 512);
    e.director().runWithScene(scene);
    e.textures().settle();
    fw::DrawList list;
    int held = 0, frames = 1;
    while (!fw::drawWindowFrame(e, *renderer, list, held)) ++frames;
    EXPECT_EQ(held, 0);
    EXPECT_LE(frames, 21);
    EXPECT_EQ(renderer->textureCount(), 1u);
    EXPECT_TRUE(e.textures().get("bands.png")->rgba.empty());  // the pixels went once uploaded

    const std::string shot = (dir_ / "bands-shot.png").string();
    ASSERT_TRUE(renderer->savePng(shot));
    SDL_Surface* img = readRgba(shot);
    ASSERT_TRUE(img);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const Uint8* p = static_cast<const Uint8*>(img->pixels) + (i * 64 + 32) * img->pitch + 384 * 4;
        EXPECT_EQ(p[0], i * 16);
        EXPECT_EQ(p[1], 255 - i * 16);
        EXPECT_EQ(p[2], i * 8);
    }
    SDL_FreeSurface(img);
}

// The window uploads what scenes asked for first; a picture asked for ahead follows
// only where the room given holds its pixels, and once a scene asks for it, like theirs.
TEST_P(TextureTest, PicturesAskedForAheadGoUpAfterTheScenesWithinTheRoomGiven) {
    constexpr std::size_t kGreen = 12 * 34 * 4;
    struct Case {
        const char* what;
        std::size_t room;
        bool asked;                         // a scene asks for green before the uploads
        bool drawnFirst;                    // red, decoded first, goes up when drawn, before the uploads
        std::vector<const char*> withRoom;  // given with `room`, in order
        std::vector<const char*> after;     // then with all the room there is
    };
    const Case cases[] = {
        {"no room", 0, false, false, {"red.png"}, {"green.png"}},
        {"a byte short", kGreen - 1, false, false, {"red.png"}, {"green.png"}},
        {"room for it exactly", kGreen, false, false, {"red.png", "green.png"}, {}},
        {"all the room there is", SIZE_MAX, false, false, {"red.png", "green.png"}, {}},
        // Decoded first, so first.
        {"asked for by a scene, no room needed", 0, true, false, {"green.png", "red.png"}, {}},
        // One uploaded already leaves the line; the one asked for ahead is still found.
        {"the scene's picture up at need, no room", 0, false, true, {}, {"green.png"}},
        {"the scene's picture up at need, room", kGreen, false, true, {"green.png"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fw::Engine& e = start(windowOptions(true));
        std::shared_ptr<fw::Texture> red;
        if (c.drawnFirst) {
            red = e.textures().get("red.png");
            e.textures().settle();
            e.textures().markUploaded(*red);
        }
        e.textures().prefetch({"green.png"});
        e.textures().wait(*e.textures().prefetched()[0]);
        if (!red) red = e.textures().get("red.png");
        e.textures().settle();
        if (c.asked) e.textures().get("green.png");
        auto given = [&](std::size_t room) {
            std::vector<std::string> names;
            while (auto t = e.textures().nextToUpload(room)) names.push_back(t->name);
            return names;
        };
        EXPECT_EQ(given(c.room), std::vector<std::string>(c.withRoom.begin(), c.withRoom.end()));
        EXPECT_EQ(given(SIZE_MAX), std::vector<std::string>(c.after.begin(), c.after.end()));
    }
}

// Ahead of need the window uploads the pictures asked for ahead too, as long as its GPU
// copies stay within the cache's budget (copies let go of but not released yet count),
// and lets their copies go with the set.
TEST_P(TextureTest, PicturesAskedForAheadGoUpWithinTheBudgetAndLeaveWithTheirSet) {
    constexpr std::size_t kRed = 30 * 20 * 4, kGreen = 12 * 34 * 4;
    constexpr std::size_t kBudget = kRed + kGreen + 512;  // the files' bytes while they decode
    struct Case {
        const char* what;
        std::size_t budget;
        bool prefetched;  // the frame uploads those asked for ahead
        bool leftover;    // a copy of a picture the cache forgot is still held
        bool uploaded;    // the picture asked for ahead goes up
    };
    const Case cases[] = {
        {"the scene's only", 0, false, false, false},
        {"no budget", 0, true, false, true},
        {"within the budget", kBudget, true, false, true},
        {"the budget taken by a copy let go of", kBudget, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fw::DecodeOptions o = windowOptions(true);
        o.budgetBytes = c.budget;
        fw::Engine& e = start(o);
        auto renderer = fw::makeSoftwareRenderer(64, 64);
        ASSERT_TRUE(renderer);
        auto red = e.textures().get("red.png");
        if (c.leftover) {
            auto old = e.textures().get("green.png");
            e.textures().settle();
            renderer->uploadAhead(e.textures(), 1.0);
            old.reset();
            e.textures().trim();
        }
        e.textures().prefetch({"green.png"});
        ASSERT_EQ(e.textures().prefetched().size(), 1u);
        e.textures().wait(*e.textures().prefetched()[0]);
        e.textures().settle();
        renderer->uploadAhead(e.textures(), 1.0, c.prefetched);
        EXPECT_EQ(e.textures().prefetched()[0]->uploaded, c.uploaded);
        EXPECT_EQ(renderer->textureBytes(), kRed + (c.uploaded || c.leftover ? kGreen : 0));

        // A set without it: the cache forgets it, and the renderer its copy as it draws.
        e.textures().prefetch({});
        fw::DrawList list;
        e.director().buildDrawList(list);
        renderer->render(list);
        EXPECT_EQ(renderer->textureBytes(), kRed);
        renderer.reset();
        engine_.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Decoding, TextureTest,
                         ::testing::Values(Mode{"Workers", 3}, Mode{"Slices", 0}),
                         [](const ::testing::TestParamInfo<Mode>& i) { return std::string(i.param.name); });

}  // namespace
