// The PNG reader against stb_image's, pixel for pixel: every kind of PNG (grey,
// palette, transparent colours, 16-bit, interlaced) decoded whole and in the
// smallest slices, and every picture of the game.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "engine/png_decode.h"
#include "engine/texture.h"

namespace {

namespace fs = std::filesystem;

// One kind of PNG to write: libpng's colour type, the bits per sample and the two options.
struct Format {
    const char* name;
    int colour, depth;
    bool interlaced, transparent;  // transparent: a tRNS chunk (palette alphas or one colour)
};

// A w x h PNG of `f` written by libpng: noise, with flat bands that compress well.
void writePng(const fs::path& path, const Format& f, int w, int h, unsigned seed) {
    FILE* out = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, w, h, f.depth, f.colour, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const int channels = png_get_channels(png, info);
    // The largest sample of the depth, for example 3 for 2 bits and 65535 for 16.
    const int maxSample = (1 << f.depth) - 1;
    std::mt19937 rng(seed);
    if (f.colour == PNG_COLOR_TYPE_PALETTE) {
        // The palette has an entry for each value a sample can take, so the random samples below
        // are valid indices.
        std::vector<png_color> palette(std::size_t(1) << f.depth);
        for (auto& c : palette) c = {png_byte(rng()), png_byte(rng()), png_byte(rng())};
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (f.transparent) {
            // Alphas for a little over half the palette, 9 of 16 at depth 4. The PNG format makes
            // the remaining entries opaque, so the reader has to fill them in.
            std::vector<png_byte> alpha(palette.size() / 2 + 1);
            for (auto& a : alpha) a = png_byte(rng());
            png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
        }
    } else if (f.transparent) {
        png_color_16 key{};
        // The same value in all channels serves grey and RGB alike. At 8 bits it is 85, and the
        // flat bands below are made of it.
        key.red = key.green = key.blue = key.gray = png_uint_16(maxSample / 3);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // The rows must start as zeros, because samples of less than 8 bits are or-ed into their
    // bytes.
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(rowBytes));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < h; ++y) {
        // Bands are 7 rows high and one in three is flat: rows 0 to 6, 21 to 27 and so on.
        const bool flat = (y / 7) % 3 == 0;  // a band where every sample is the transparent key
        for (int x = 0; x < w * channels; ++x) {
            const int v = flat ? maxSample / 3 : static_cast<int>(rng() % (maxSample + 1));
            if (f.depth == 16) {
                // PNG stores 16-bit samples with the high byte first.
                rows[y][2 * x] = png_byte(v >> 8);
                rows[y][2 * x + 1] = png_byte(v & 0xff);
            } else if (f.depth == 8) {
                rows[y][x] = png_byte(v);
            } else {
                // The leftmost sample sits in the highest bits. At 2 bits there are 4 to a byte,
                // and x = 1 is shifted by 8 - 2 * 2 = 4.
                const int perByte = 8 / f.depth, shift = 8 - f.depth * (x % perByte + 1);
                rows[y][x / perByte] |= png_byte(v << shift);
            }
        }
        // The pointers stay valid because the rows got their full size before the loop.
        pointers.push_back(rows[y].data());
    }
    png_set_interlace_handling(png);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// stb_image's RGBA, or empty.
std::vector<std::uint8_t> stbPixels(const fs::path& path, int& w, int& h) {
    int channels = 0;
    // The 4 makes stb_image expand all formats to RGBA, so one comparison fits them all.
    unsigned char* p = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    if (!p) return {};
    std::vector<std::uint8_t> out(p, p + std::size_t(w) * h * 4);
    stbi_image_free(p);
    return out;
}

// Gives each test a directory of its own, named after the process so that test processes running
// side by side do not share files.
class PngReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("fwpng-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code the removal does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(PngReaderTest, EveryKindOfPngGivesStbsPixelsWholeAndInSlices) {
    // The names double as file names. The table mixes depths, keys and interlacing, so that each
    // colour type is met in more than one form.
    const Format formats[] = {
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
        {"grey2-key", PNG_COLOR_TYPE_GRAY, 2, false, true},
        {"grey4-interlaced", PNG_COLOR_TYPE_GRAY, 4, true, false},
        {"grey8-key", PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"grey16-key-interlaced", PNG_COLOR_TYPE_GRAY, 16, true, true},
        {"grey-alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"grey-alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"rgb8-key-interlaced", PNG_COLOR_TYPE_RGB, 8, true, true},
        {"rgb16-key", PNG_COLOR_TYPE_RGB, 16, false, true},
        {"rgba8", PNG_COLOR_TYPE_RGBA, 8, false, false},
        {"rgba8-interlaced", PNG_COLOR_TYPE_RGBA, 8, true, false},
        {"rgba16", PNG_COLOR_TYPE_RGBA, 16, false, false},
        {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
        {"palette4-alpha", PNG_COLOR_TYPE_PALETTE, 4, false, true},
        {"palette8-alpha-interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const std::string file = std::string(f.name) + ".png";
        // 97 is no multiple of 8, so rows of packed samples end inside a byte. The fixed seed
        // gives the same noise on each run.
        writePng(dir_ / file, f, 97, 61, 7);
        int w = 0, h = 0;
        const std::vector<std::uint8_t> want = stbPixels(dir_ / file, w, h);
        // Stops here if stb_image could not read the file, since an empty result is no reference.
        ASSERT_EQ(want.size(), 97u * 61u * 4u);

        fw::Texture whole;
        std::string error;
        ASSERT_TRUE(fw::decodeImage((dir_ / file).string(), whole, error)) << error;
        EXPECT_EQ(whole.width, 97);
        EXPECT_EQ(whole.height, 61);
        // Compared inside EXPECT_TRUE, so a mismatch does not print thousands of bytes.
        EXPECT_TRUE(whole.rgba == want);

        // The smallest slices: the decode stops inside the picture, frame after frame.
        fw::DecodeOptions o;
        // No threads and a slice of a nanosecond leave the work to the pump calls below, a little
        // at a time.
        o.threads = 0;
        o.waitToDraw = false;
        o.sliceSeconds = 1e-9;
        o.aheadFrameSeconds = 0;
        fw::TextureCache cache(dir_.string(), o);
        auto t = cache.get(file);
        int frames = 0;
        // The bound ends the loop if the decode never finishes, and the checks below then fail
        // instead of the test hanging.
        for (; t->pending && frames < 10000; ++frames) cache.pump();
        // More than one pump proves that the decode was really interrupted, without which the
        // slices would not be tested.
        EXPECT_GT(frames, 1) << "never stopped inside the picture";
        EXPECT_FALSE(t->placeholder);
        EXPECT_TRUE(t->rgba == want);
    }
}

// The same picture as stb_image gives for every picture the game ships.
TEST(PngReader, TheGamesPicturesGiveStbsPixels) {
    // Counts the pictures compared, so that a wrong or empty directory does not pass as success.
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(FW_TEST_ASSETS)) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().string());
        int w = 0, h = 0;
        const std::vector<std::uint8_t> want = stbPixels(entry.path(), w, h);
        // stb_image has to read the picture first, or there would be nothing to compare with.
        ASSERT_FALSE(want.empty());
        fw::Texture got;
        std::string error;
        ASSERT_TRUE(fw::decodeImage(entry.path().string(), got, error)) << error;
        EXPECT_EQ(got.width, w);
        EXPECT_EQ(got.height, h);
        EXPECT_TRUE(got.rgba == want);
        ++count;
    }
    EXPECT_GT(count, 0) << "no pictures in " << FW_TEST_ASSETS;
}

}  // namespace
