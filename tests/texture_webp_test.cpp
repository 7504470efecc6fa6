// The WebP reader (the browser build's pictures): generated pictures coded as PNG and
// as WebP lossless give the same pixels, whole and in the smallest slices; hostile
// WebP files are refused like hostile PNGs, with one line and a placeholder.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/picture_decode.h"
#include "engine/texture.h"
#include "webp_files.h"

namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class WebpReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("fwwebp-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

enum class Kind { Gradient, Noise, ClearNoise, FewColours, Flat };

struct Picture {
    const char* name;
    Kind kind;
    int w, h;
};

// RGBA pixels of one kind: smooth, random, random with random colour under alpha 0
// (what premultiplying or dropping would change), a few colours (a palette), one colour.
std::vector<std::uint8_t> pixelsOf(const Picture& p) {
    std::mt19937 rng(11);
    std::vector<std::uint8_t> px(std::size_t(p.w) * p.h * 4);
    const std::uint8_t palette[5][4] = {{250, 200, 210, 255}, {90, 40, 20, 255}, {255, 255, 255, 0},
                                        {30, 160, 90, 128}, {0, 0, 0, 0}};
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            std::uint8_t* q = &px[(std::size_t(y) * p.w + x) * 4];
            switch (p.kind) {
            case Kind::Gradient:
                q[0] = std::uint8_t(x * 255 / p.w), q[1] = std::uint8_t(y * 255 / p.h), q[2] = std::uint8_t(x + y), q[3] = 255;
                break;
            case Kind::Noise:
            case Kind::ClearNoise:
                for (int c = 0; c < 4; ++c) q[c] = std::uint8_t(rng());
                if (p.kind == Kind::ClearNoise && rng() % 3 == 0) q[3] = 0;
                break;
            case Kind::FewColours:
                for (int c = 0; c < 4; ++c) q[c] = palette[((x / 3) + (y / 2)) % 5][c];
                break;
            case Kind::Flat:
                q[0] = 200, q[1] = 120, q[2] = 40, q[3] = 255;
                break;
            }
        }
    return px;
}

TEST_F(WebpReaderTest, TheSamePixelsAsThePngWholeAndInTheSmallestSlices) {
    const Picture pictures[] = {
        {"gradient", Kind::Gradient, 97, 61},
        {"noise", Kind::Noise, 300, 200},  // larger than a piece fed at a time
        {"clear-noise", Kind::ClearNoise, 64, 48},
        {"few-colours", Kind::FewColours, 300, 5},
        {"one-pixel", Kind::Flat, 1, 1},
        {"tall", Kind::Gradient, 13, 517},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        const std::vector<std::uint8_t> px = pixelsOf(p);
        const std::string png = std::string(p.name) + "-png.png", webp = std::string(p.name) + "-webp.png";
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(p.w);
        image.height = static_cast<png_uint_32>(p.h);
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_write_to_file(&image, (dir_ / png).c_str(), 0, px.data(), 0, nullptr));
        const std::string bytes = fwtest::encodeWebp(px.data(), p.w, p.h);
        ASSERT_FALSE(bytes.empty());
        writeBytes(dir_ / webp, bytes);

        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(fw::readPictureSize((dir_ / webp).string(), w, h, error)) << error;
        EXPECT_EQ(w, p.w);
        EXPECT_EQ(h, p.h);
        fw::Texture fromPng, fromWebp;
        ASSERT_TRUE(fw::decodeImage((dir_ / png).string(), fromPng, error)) << error;
        ASSERT_TRUE(fw::decodeImage((dir_ / webp).string(), fromWebp, error)) << error;
        EXPECT_EQ(fromWebp.width, p.w);
        EXPECT_EQ(fromWebp.height, p.h);
        EXPECT_TRUE(fromPng.rgba == px);
        EXPECT_TRUE(fromWebp.rgba == px);

        // Through the cache in the smallest slices: stopped between pieces, frame after frame.
        fw::DecodeOptions o;
        o.threads = 0;
        o.waitToDraw = false;
        o.sliceSeconds = 1e-9;
        o.aheadFrameSeconds = 0;
        fw::TextureCache cache(dir_.string(), o);
        auto t = cache.get(webp);
        int frames = 0;
        for (; t->pending && frames < 10000; ++frames) cache.pump();
        EXPECT_FALSE(t->placeholder);
        EXPECT_TRUE(t->rgba == px);
        if (bytes.size() > 8192) {
            EXPECT_GT(frames, 2) << "never stopped inside the picture";
        }

        // Pieces that follow the time left: deadlines already gone (the smallest piece),
        // near and far, in turn, so that the pieces shrink and grow again inside a picture.
        using Clock = std::chrono::steady_clock;
        const std::chrono::microseconds turns[] = {std::chrono::microseconds(-1000), std::chrono::microseconds(0),
                                                   std::chrono::microseconds(150), std::chrono::microseconds(3000)};
        std::unique_ptr<fw::PictureDecode> d = fw::openPicture(std::vector<unsigned char>(bytes.begin(), bytes.end()));
        fw::PictureDecode::Result r = fw::PictureDecode::More;
        for (int call = 0; r == fw::PictureDecode::More && call < 100000; ++call)
            r = d->run(true, Clock::now() + turns[call % 4]);
        ASSERT_EQ(r, fw::PictureDecode::Done) << d->error();
        EXPECT_TRUE(d->pixels() == px);
    }
}

// Every kind of bad WebP gives the placeholder and one log line naming it and why; a
// size out of bounds is refused from the header, before any decoding, as a PNG's is.
TEST_F(WebpReaderTest, HostileFilesGiveThePlaceholderAndOneLogLine) {
    const Picture noise{"noise", Kind::Noise, 200, 150};
    const std::string good = fwtest::encodeWebp(pixelsOf(noise).data(), noise.w, noise.h);
    ASSERT_GT(good.size(), 1000u);
    std::string garbled = good;
    for (std::size_t i = 40; i < garbled.size(); ++i) garbled[i] = char(0xff);
    // Cut inside its pixels, the container's size made to fit.
    std::string cut = good.substr(0, good.size() / 2);
    cut.replace(4, 4, fwtest::le32(std::uint32_t(cut.size() - 8)));
    struct Case {
        const char* file;
        std::string bytes;
        int w, h;      // the size in the layout
        bool atOnce;   // known bad before any decoding
        const char* why;
    };
    const Case cases[] = {
        {"claims-16384.png", fwtest::claimingWebp(16384, 16384), 64, 64, true, "16384x16384 pixels"},
        {"wide.png", fwtest::claimingWebp(4097, 1), 64, 64, true, "4097x1 pixels"},
        {"canvas.png", fwtest::extendedWebp(1u << 24, 1u << 24, false), 64, 64, true, "16777216x16777216 pixels"},
        {"header.png", good.substr(0, 20), 64, 64, true, "WebP header is cut short"},
        {"container.png", std::string("RIFF\0\0\0\0WEBP", 12), 64, 64, true, "WebP header is cut short"},
        {"wav.png", std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(24, '\0'), 64, 64, true, "not a PNG file"},
        {"animated.png", fwtest::extendedWebp(8, 8, true), 8, 8, false, "an animated WebP"},
        {"past-end.png", good.substr(0, good.size() - 1), 200, 150, false, "cut short before its end"},
        {"cut.png", cut, 200, 150, false, "damaged WebP"},
        {"garbled.png", garbled, 200, 150, false, "damaged WebP"},
        {"empty-pixels.png", fwtest::claimingWebp(4096, 4096), 4096, 4096, false, "damaged WebP"},
    };
    for (const Case& c : cases) writeBytes(dir_ / c.file, c.bytes);
    for (int threads : {0, 2}) {
        fw::EngineConfig cfg;
        cfg.assetDir = dir_.string();
        cfg.decode.threads = threads;
        fw::Engine engine(cfg);
        fw::TextureCache& cache = engine.textures();
        auto logged = [&](const std::string& needle, const std::string& also = "") {
            int n = 0;
            for (const auto& l : engine.logger().lines())
                n += l.text.find(needle) != std::string::npos && l.text.find(also) != std::string::npos;
            return n;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (threads ? " on workers" : " in slices"));
            const std::string line = std::string("Texture: cannot load '") + c.file + "'";
            auto t = cache.get(c.file);
            EXPECT_EQ(t->width, c.w);
            EXPECT_EQ(t->height, c.h);
            EXPECT_EQ(logged(line), c.atOnce ? 1 : 0);
            cache.settle();
            EXPECT_TRUE(t->placeholder);
            EXPECT_FALSE(t->pending);
            EXPECT_LE(t->rgba.size(), std::size_t(64 * 64 * 4));
            EXPECT_EQ(logged(line), 1);
            EXPECT_EQ(logged(line, c.why), 1) << "names why";
        }
    }
}

}  // namespace
