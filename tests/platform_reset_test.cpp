// A reset render device in the window build: SDL's event through the loop's own
// translation drops every GPU copy, the pictures whose pixels went with the upload
// are decoded again from their files, no frame is drawn until they are all back, and
// then the same scene draws the same frame. A picture whose file went bad meanwhile
// is logged once and drawn as a placeholder; the game goes on.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/platform/loop.h"
#include "png_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 300, kH = 400;  // the window, in pixels

void writePicture(const fs::path& path, int w, int h, Uint32 rgba) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_FillRect(s, nullptr, rgba);
    // A second colour, so that a picture drawn flipped or shifted shows.
    SDL_Rect corner{0, 0, w / 3, h / 4};
    SDL_FillRect(s, &corner, 0x2040e0ff);
    fwtest::savePng(s, path.string());
    SDL_FreeSurface(s);
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Quiet : public fw::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
};

// What happens to the small picture's file between its upload and the reset.
enum class FileLater { Kept, Removed, Damaged };
struct Case {
    const char* name;
    FileLater small;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PicturesLost : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("fwtest-reset-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::create_directories(dir_);
        writePicture(dir_ / "big.png", 600, 500, 0xe03020ff);  // past kSmallPixels: uploaded in bands
        writePicture(dir_ / "small.png", 60, 40, 0x30c040ff);
        writePicture(dir_ / "next.png", 30, 30, 0xf0f020ff);
        fw::EngineConfig cfg;
        cfg.assetDir = dir_.string();
        fw::useWindowSettings(cfg);
        engine_ = std::make_unique<fw::Engine>(cfg);
        engine_->director().setOpenGLView(std::make_unique<fw::View>("test", fw::Size(768, 1024)));
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("test", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
        ASSERT_TRUE(window_) << SDL_GetError();
        renderer_ = fw::makeSoftwareRenderer(kW, kH);
        ASSERT_TRUE(renderer_);
        loop_ = std::make_unique<fw::FrameLoop>(*engine_, app_, window_, *renderer_, true);
        loop_->start();
    }
    void TearDown() override {
        loop_.reset();
        renderer_.reset();
        engine_.reset();
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Frames until one is drawn whole (the clock held); false after `most`.
    bool drawWhole(int most = 2000) {
        for (int i = 0; i < most; ++i) {
            if (loop_->draw()) return true;
            engine_->textures().pump();
        }
        return false;
    }
    std::string shot(const char* name) {
        const fs::path path = dir_ / name;
        EXPECT_TRUE(renderer_->savePng(path.string()));
        return readBytes(path);
    }
    int countLog(const std::string& needle) const {
        int n = 0;
        for (auto& l : engine_->logger().lines())
            if (l.text.find(needle) != std::string::npos) ++n;
        return n;
    }

    fs::path dir_;
    Quiet app_;
    std::unique_ptr<fw::Engine> engine_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<fw::Renderer> renderer_;
    std::unique_ptr<fw::FrameLoop> loop_;
};

TEST_P(PicturesLost, TheSameSceneDrawsAgainOnceItsPicturesAreBack) {
    fw::TextureCache& cache = engine_->textures();
    auto scene = fw::Scene::create();
    auto big = scene->add(fw::Sprite::create("big.png"));
    big->setPosition(384, 600);
    auto small = scene->add(fw::Sprite::create("small.png"));
    small->setPosition(150, 150);
    small->setScale(4);
    engine_->director().runWithScene(scene);
    cache.settle();
    loop_->holdForWholeFrame(true);
    ASSERT_TRUE(drawWhole());
    loop_->holdForWholeFrame(false);
    const std::string before = shot("before.png");
    // A picture asked for ahead goes up in a quiet frame too, its pixels dropped then.
    cache.prefetch({"next.png"});
    while (cache.aheadWaiting() > 0) cache.pump();  // its header read in the next pump
    ASSERT_EQ(cache.prefetched().size(), 1u);
    const std::shared_ptr<fw::Texture> next = cache.prefetched()[0];
    cache.wait(*next);
    ASSERT_TRUE(drawWhole());
    ASSERT_TRUE(next->uploaded && next->rgba.empty());
    const std::shared_ptr<fw::Texture> bigTex = cache.get("big.png"), smallTex = cache.get("small.png");
    ASSERT_TRUE(bigTex->uploaded && bigTex->rgba.empty());
    ASSERT_TRUE(smallTex->uploaded && smallTex->rgba.empty());
    EXPECT_EQ(renderer_->textureCount(), 3u);

    if (GetParam().small == FileLater::Removed) fs::remove(dir_ / "small.png");
    if (GetParam().small == FileLater::Damaged) std::ofstream(dir_ / "small.png", std::ios::binary) << "\x89PNG no more";

    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    ASSERT_EQ(SDL_PushEvent(&reset), 1) << SDL_GetError();
    ASSERT_TRUE(loop_->pollEvents());
    EXPECT_EQ(countLog("Render: the GPU lost its pictures"), 1);
    EXPECT_EQ(renderer_->textureCount(), 0u);
    EXPECT_TRUE(loop_->regaining());
    EXPECT_TRUE(loop_->needsDrawing());
    EXPECT_TRUE(bigTex->pending);
    EXPECT_FALSE(bigTex->uploaded);
    EXPECT_TRUE(next->pending) << "the picture asked for ahead is decoded again too";
    EXPECT_FALSE(next->uploaded);

    // No frame without its pictures: nothing is taken in until the decodes are.
    EXPECT_FALSE(loop_->draw());
    cache.settle();
    cache.wait(*next);
    ASSERT_TRUE(drawWhole());
    EXPECT_FALSE(loop_->regaining());
    EXPECT_EQ(engine_->director().getRunningScene(), scene.get());
    EXPECT_EQ(scene->getChildren().size(), 2u);
    EXPECT_FALSE(bigTex->pending);
    EXPECT_TRUE(bigTex->uploaded && bigTex->rgba.empty()) << "the pixels again only on the GPU";

    const std::string after = shot("after.png");
    if (GetParam().small == FileLater::Kept) {
        EXPECT_EQ(after, before) << "the frame after the reset is not the one before";
        EXPECT_FALSE(smallTex->placeholder);
        EXPECT_EQ(countLog("Texture: cannot load"), 0);
    } else {
        EXPECT_NE(after, before);
        EXPECT_TRUE(smallTex->placeholder);
        EXPECT_EQ(countLog("Texture: cannot load 'small.png'"), 1);
    }
    // And on: the next frames are drawn as ever, and the picture asked for ahead goes up
    // again in one of them.
    for (int i = 0; i < 100 && !next->uploaded; ++i) {
        engine_->step(fw::Engine::kFrame);
        EXPECT_TRUE(loop_->draw());
    }
    EXPECT_TRUE(next->uploaded && next->rgba.empty());
    EXPECT_EQ(renderer_->textureCount(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Window, PicturesLost,
                         ::testing::Values(Case{"FilesKept", FileLater::Kept},
                                           Case{"AFileRemoved", FileLater::Removed},
                                           Case{"AFileDamaged", FileLater::Damaged}));

}  // namespace
