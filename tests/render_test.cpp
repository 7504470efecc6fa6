// Picture quads and the SDL software renderer: vertex and uv mapping, exact fit
// on odd output sizes, blending, the veil and PNG output.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "png_files.h"

namespace {

using fw::Affine;
using fw::Blend;
using fw::DrawList;
using fw::Texture;

Texture solid(std::uint64_t id, int w, int h, std::array<std::uint8_t, 4> c) {
    Texture t;
    t.name = "solid" + std::to_string(id) + ".png";
    t.width = w;
    t.height = h;
    t.id = id;
    t.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < t.rgba.size(); i += 4) {
        for (int k = 0; k < 4; ++k) t.rgba[i + k] = c[k];
    }
    return t;
}

// Left half red, right half blue (in the picture's own rows, top to bottom).
Texture leftRedRightBlue(std::uint64_t id, int w, int h) {
    Texture t = solid(id, w, h, {255, 0, 0, 255});
    for (int y = 0; y < h; ++y) {
        for (int x = w / 2; x < w; ++x) {
            std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = 0;
            p[2] = 255;
        }
    }
    return t;
}

// Top half red, bottom half blue.
Texture topRedBottomBlue(std::uint64_t id, int w, int h) {
    Texture t = solid(id, w, h, {255, 0, 0, 255});
    for (int y = h / 2; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = 0;
            p[2] = 255;
        }
    }
    return t;
}

Affine translate(float x, float y) {
    Affine m;
    m.tx = x;
    m.ty = y;
    return m;
}

struct Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;  // RGBA
    std::array<int, 4> at(int x, int y) const {
        const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

std::string tempPng(const std::string& stem) {
    auto dir = std::filesystem::temp_directory_path() / ("fw-render-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / (stem + ".png")).string();
}

// Renders through the software renderer (warmed up first with `warm`), writes the PNG
// and reads it back.
Image renderAndLoad(const DrawList& list, int w, int h, const std::string& stem, bool warm = false) {
    auto r = fw::makeSoftwareRenderer(w, h);
    EXPECT_TRUE(r);
    Image img;
    if (!r) return img;
    if (warm) r->warmUp();
    r->render(list);
    const std::string path = tempPng(stem);
    EXPECT_TRUE(r->savePng(path));
    SDL_Surface* loaded = fwtest::loadPng(path);
    EXPECT_NE(loaded, nullptr) << SDL_GetError();
    if (!loaded) return img;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    img.w = rgba->w;
    img.h = rgba->h;
    img.px.resize(static_cast<std::size_t>(img.w) * img.h * 4);
    for (int y = 0; y < img.h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch;
        std::copy(row, row + img.w * 4, img.px.begin() + static_cast<std::ptrdiff_t>(y) * img.w * 4);
    }
    SDL_FreeSurface(rgba);
    std::filesystem::remove(path);
    return img;
}

void expectVertex(const fw::Vertex& v, float x, float y, float u, float vv) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, vv);
}

TEST(PushPicture, MirroredTransformKeepsCornersAndUvs) {
    const Texture tex = solid(1, 20, 10, {255, 255, 255, 255});
    Affine world;  // scale (-2, 1), then move to (100, 50)
    world.a = -2;
    world.tx = 100;
    world.ty = 50;
    DrawList list;
    fw::pushPicture(list, tex, world, 128, Blend::Additive, 10, 20, 30);
    ASSERT_EQ(list.quads.size(), 1u);
    const fw::DrawQuad& q = list.quads[0];
    EXPECT_EQ(q.texture, &tex);
    EXPECT_EQ(q.blend, Blend::Additive);
    // Picture corners (0,0) (w,0) (w,h) (0,h): the picture's right edge lands on the left.
    expectVertex(q.v[0], 100, 50, 0, 1);
    expectVertex(q.v[1], 60, 50, 1, 1);
    expectVertex(q.v[2], 60, 60, 1, 0);
    expectVertex(q.v[3], 100, 60, 0, 0);
    for (const fw::Vertex& v : q.v) {
        EXPECT_EQ(v.r, 10);
        EXPECT_EQ(v.g, 20);
        EXPECT_EQ(v.b, 30);
        EXPECT_EQ(v.a, 128);
    }
}

TEST(PushPicture, RotatedTransformAndOpacityClamp) {
    const Texture tex = solid(2, 20, 10, {255, 255, 255, 255});
    Affine world;  // 90 degrees clockwise: x' = y, y' = -x, then move to (300, 400)
    world.a = 0;
    world.b = -1;
    world.c = 1;
    world.d = 0;
    world.tx = 300;
    world.ty = 400;
    DrawList list;
    fw::pushPicture(list, tex, world, 300);
    fw::pushPicture(list, tex, world, -5);
    ASSERT_EQ(list.quads.size(), 2u);
    const fw::DrawQuad& q = list.quads[0];
    EXPECT_EQ(q.blend, Blend::Alpha);
    expectVertex(q.v[0], 300, 400, 0, 1);
    expectVertex(q.v[1], 300, 380, 1, 1);
    expectVertex(q.v[2], 310, 380, 1, 0);
    expectVertex(q.v[3], 310, 400, 0, 0);
    EXPECT_EQ(q.v[0].a, 255);
    EXPECT_EQ(q.v[0].r, 255);
    EXPECT_EQ(list.quads[1].v[2].a, 0);
}

// A 10x10 red picture at logical (100, 200)-(110, 210) on a 768x1024 logical screen.
void checkExactFit(int outW, int outH) {
    const Texture red = solid(7, 10, 10, {255, 0, 0, 255});
    DrawList list;
    fw::pushPicture(list, red, translate(100, 200), 255);
    const Image img = renderAndLoad(list, outW, outH, "fit");
    ASSERT_EQ(img.w, outW);
    ASSERT_EQ(img.h, outH);

    const float sx = outW / 768.0f, sy = outH / 1024.0f;
    const float x0 = 100 * sx, x1 = 110 * sx;
    const float y0 = (1024 - 210) * sy, y1 = (1024 - 200) * sy;  // pixel rows, top down
    int redCount = 0;
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            const auto p = img.at(x, y);
            const float cx = x + 0.5f, cy = y + 0.5f;
            const bool inside = cx > x0 + 1 && cx < x1 - 1 && cy > y0 + 1 && cy < y1 - 1;
            const bool outside = cx < x0 - 1 || cx > x1 + 1 || cy < y0 - 1 || cy > y1 + 1;
            if (inside) {
                ASSERT_EQ(p, (std::array<int, 4>{255, 0, 0, 255})) << "at " << x << "," << y;
            } else if (outside) {
                ASSERT_EQ(p, (std::array<int, 4>{0, 0, 0, 255})) << "at " << x << "," << y;
            }
            if (p[0] > 128) ++redCount;
        }
    }
    const float area = (x1 - x0) * (y1 - y0);
    EXPECT_NEAR(redCount, area, (x1 - x0 + y1 - y0) * 2 + 4);
}

TEST(SoftwareRenderer, ExactFitOnNarrowOutput) { checkExactFit(384, 1024); }
TEST(SoftwareRenderer, ExactFitOnWideOutput) { checkExactFit(1536, 512); }

TEST(SoftwareRenderer, VeilDarkensEverything) {
    const Texture red = solid(3, 100, 100, {255, 0, 0, 255});
    DrawList list;
    fw::pushPicture(list, red, translate(0, 0), 255);
    list.veil = 0.5f;
    const Image img = renderAndLoad(list, 768, 1024, "veil");
    ASSERT_EQ(img.w, 768);
    const auto p = img.at(50, 1024 - 50);
    EXPECT_NEAR(p[0], 127, 3);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(img.at(400, 400), (std::array<int, 4>{0, 0, 0, 255}));

    list.veil = 1.0f;
    const Image dark = renderAndLoad(list, 768, 1024, "veil-full");
    ASSERT_EQ(dark.w, 768);
    EXPECT_EQ(dark.at(50, 1024 - 50), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST(SoftwareRenderer, OpacityAndAdditiveBlending) {
    const Texture green = solid(4, 100, 100, {0, 255, 0, 255});
    const Texture red = solid(5, 100, 100, {255, 0, 0, 255});
    DrawList list;
    // Left: red at half opacity over green. Right: red added onto green.
    fw::pushPicture(list, green, translate(0, 0), 255);
    fw::pushPicture(list, green, translate(200, 0), 255);
    fw::pushPicture(list, red, translate(0, 0), 128);
    fw::pushPicture(list, red, translate(200, 0), 255, Blend::Additive);
    const Image img = renderAndLoad(list, 768, 1024, "blend");
    ASSERT_EQ(img.w, 768);
    const auto mixed = img.at(50, 1024 - 50);
    EXPECT_NEAR(mixed[0], 128, 3);
    EXPECT_NEAR(mixed[1], 127, 3);
    EXPECT_EQ(img.at(250, 1024 - 50), (std::array<int, 4>{255, 255, 0, 255}));
}

// The warm-up draws in every blend mode and the veil's, and leaves no state behind: the
// frame after it is the same as without it.
TEST(SoftwareRenderer, AWarmUpLeavesNothingOnTheNextFrame) {
    const Texture green = solid(6, 100, 100, {0, 255, 0, 255});
    DrawList list;
    fw::pushPicture(list, green, translate(0, 0), 128);
    fw::pushPicture(list, green, translate(200, 0), 255, Blend::Additive);
    const Image plain = renderAndLoad(list, 320, 200, "plain");
    const Image warmed = renderAndLoad(list, 320, 200, "warmed", true);
    ASSERT_EQ(warmed.w, 320);
    EXPECT_TRUE(warmed.px == plain.px);
}

TEST(SoftwareRenderer, PictureIsUprightAndMirrorsWithNegativeScale) {
    const Texture lr = leftRedRightBlue(8, 40, 40);
    const Texture tb = topRedBottomBlue(9, 40, 40);
    Affine mirrored = translate(340, 100);  // scale x by -1 around the picture's left edge
    mirrored.a = -1;
    DrawList list;
    fw::pushPicture(list, lr, translate(100, 100), 255);
    fw::pushPicture(list, lr, mirrored, 255);
    fw::pushPicture(list, tb, translate(500, 100), 255);
    const Image img = renderAndLoad(list, 768, 1024, "upright");
    ASSERT_EQ(img.w, 768);
    const int row = 1024 - 120;
    // Plain: red on the left, blue on the right.
    EXPECT_EQ(img.at(110, row), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(img.at(130, row), (std::array<int, 4>{0, 0, 255, 255}));
    // Mirrored, covering x 300..340: blue on the left, red on the right.
    EXPECT_EQ(img.at(310, row), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(img.at(330, row), (std::array<int, 4>{255, 0, 0, 255}));
    // The top rows of the picture are at the top of the screen.
    EXPECT_EQ(img.at(520, 1024 - 130), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(img.at(520, 1024 - 110), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST(SoftwareRenderer, SavePngWritesTheOutputSizeAndReportsFailure) {
    auto r = fw::makeSoftwareRenderer(320, 200);
    ASSERT_TRUE(r);
    DrawList list;
    r->render(list);
    const std::string path = tempPng("size");
    ASSERT_TRUE(r->savePng(path));
    SDL_Surface* s = fwtest::loadPng(path);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_EQ(s->w, 320);
    EXPECT_EQ(s->h, 200);
    SDL_FreeSurface(s);
    std::filesystem::remove(path);

    EXPECT_FALSE(r->savePng("/nonexistent-dir-for-frostwick/x.png"));
}

}  // namespace

namespace {

// A full-screen picture of 16-pixel columns must come out column for column,
// with no stepped or shifted parts (SDL's software triangles drift over big areas).
TEST(SoftwareRenderer, FullScreenPictureKeepsItsColumns) {
    Texture stripes = solid(11, 768, 1024, {255, 255, 255, 255});
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 768; ++x)
            if ((x / 16) % 2) stripes.rgba[(static_cast<std::size_t>(y) * 768 + x) * 4 + 1] = 0;
    DrawList list;
    fw::pushPicture(list, stripes, Affine{}, 255);
    const Image img = renderAndLoad(list, 768, 1024, "stripes");
    ASSERT_EQ(img.w, 768);
    int wrong = 0;
    for (int y = 0; y < img.h; y += 7)
        for (int x = 0; x < img.w; ++x) {
            if (x % 16 < 2 || x % 16 > 13) continue;  // leave the filtered edges alone
            const bool magenta = (x / 16) % 2;
            if ((img.at(x, y)[1] < 128) != magenta) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

// A picture as large as the window reaches every pixel of its four edges, on
// the output sizes the game is shot at (each big quad is cut into tiles, and a
// tile corner a hair short of the edge used to lose a column of 32 pixels).
TEST(SoftwareRenderer, WindowSizedPictureCoversEveryEdgePixel) {
    const Texture white = solid(13, 768, 1024, {255, 255, 255, 255});
    const int sizes[][2] = {{768, 1024}, {390, 844}, {640, 1136}, {1536, 2048}, {2048, 1536}, {777, 1001}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        DrawList list;
        list.logical = fw::Size(768, 1024);
        fw::pushPicture(list, white, Affine{}, 255);
        const Image img = renderAndLoad(list, s[0], s[1], "edges");
        ASSERT_EQ(img.w, s[0]);
        int dark = 0;
        for (int x = 0; x < img.w; ++x) dark += (img.at(x, 0)[0] < 128) + (img.at(x, img.h - 1)[0] < 128);
        for (int y = 0; y < img.h; ++y) dark += (img.at(0, y)[0] < 128) + (img.at(img.w - 1, y)[0] < 128);
        EXPECT_EQ(dark, 0);
    }
}

}  // namespace

namespace {

// A picture turned by a quarter is still turned, not flipped, when its quad
// lands axis-aligned on the screen.
TEST(SoftwareRenderer, QuarterTurnedPictureIsTurnedNotMirrored) {
    const Texture tex = leftRedRightBlue(12, 40, 20);  // red on the left
    DrawList list;
    list.logical = fw::Size(100, 100);
    Affine turn;  // counter-clockwise quarter turn: (x, y) -> (-y, x), then moved into view
    turn.a = 0;
    turn.b = 1;
    turn.c = -1;
    turn.d = 0;
    turn.tx = 60;
    turn.ty = 30;
    fw::pushPicture(list, tex, turn, 255);
    const Image img = renderAndLoad(list, 100, 100, "quarter");
    ASSERT_EQ(img.w, 100);
    // The picture now spans x 40..60 and y 30..70 (y up): red below, blue above.
    const auto low = img.at(50, 100 - 35), high = img.at(50, 100 - 65);
    EXPECT_EQ(low[0], 255) << "bottom should be red";
    EXPECT_EQ(low[2], 0);
    EXPECT_EQ(high[2], 255) << "top should be blue";
    EXPECT_EQ(high[0], 0);
}

// A node whose position, scale or rotation holds nonsense is not drawn (no
// float reaches an integer out of range); the rest of the frame is.
TEST(Render, AbsurdTransformsAreSkippedAndTheRestIsDrawn) {
    constexpr float inf = INFINITY, nan = NAN;
    struct Case {
        const char* what;
        float x, y, scaleX, scaleY, rotation;
    };
    const Case cases[] = {
        {"infinite position", inf, 100, 1, 1, 0},    {"NaN position", 100, nan, 1, 1, 0},
        {"far position", 1e30f, -1e30f, 1, 1, 0},    {"parked", 1e8f, 1e8f, 1, 1, 0},
        {"huge scale", 300, 300, 1e30f, 1e30f, 0},   {"infinite scale", 300, 300, inf, -inf, 0},
        {"NaN scale", 300, 300, nan, 1, 0},          {"infinite rotation", 300, 300, 1, 1, inf},
        {"NaN rotation", 300, 300, 1, 1, nan},       {"huge rotation", 300, 300, 1e30f, 1, 1e38f},
    };
    fw::EngineConfig cfg;
    cfg.assetDir = std::filesystem::temp_directory_path().string();
    fw::Engine e(cfg);
    auto renderer = fw::makeSoftwareRenderer(97, 131);
    ASSERT_TRUE(renderer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto scene = fw::Scene::create();
        // Placeholders (the file is missing): magenta and white checks.
        fw::Sprite* bad = scene->add(fw::Sprite::create("fw-no-such-picture.png"));
        bad->setPosition(c.x, c.y);
        bad->setScale(c.scaleX, c.scaleY);
        bad->setRotation(c.rotation);
        // A child inherits the nonsense.
        bad->add(fw::Sprite::create("fw-no-such-picture.png"))->setPosition(10, 10);
        fw::Sprite* good = scene->add(fw::Sprite::create("fw-no-such-picture.png"));
        good->setPosition(60, 60);
        e.director().replaceScene(scene);
        e.step(fw::Engine::kFrame);
        fw::DrawList list;
        e.director().buildDrawList(list);
        ASSERT_EQ(list.quads.size(), 3u);
        renderer->render(list);
        const std::string path = tempPng("absurd");
        ASSERT_TRUE(renderer->savePng(path));
        SDL_Surface* shot = fwtest::loadPng(path);
        ASSERT_NE(shot, nullptr);
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(shot);
        // The good sprite covers logical 28..92, about 3..12 pixels across at 97 wide.
        const auto* px = static_cast<const std::uint8_t*>(rgba->pixels);
        int placeholder = 0;
        for (int y = 0; y < rgba->h; ++y)
            for (int x = 0; x < rgba->w; ++x) {
                const std::uint8_t* p = px + y * rgba->pitch + x * 4;
                placeholder += p[0] > 200 && p[2] > 200;
            }
        EXPECT_GT(placeholder, 0) << "the good sprite is drawn";
        SDL_FreeSurface(rgba);
        std::filesystem::remove(path);
    }
}

}  // namespace
