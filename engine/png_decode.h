// PNG decoding: a file's bytes checked before any reader sees them, then fed to
// libpng's push reader in pieces, so that a decode can stop at a deadline and go on
// later. Also a picture's size read from its header alone. Pictures come out as
// 8-bit RGBA; none larger than TextureCache::kMaxSide a side is read.
#pragma once

#include <png.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture_decode.h"

namespace fw {

// A PNG decoded as its bytes are fed to libpng's push reader, so that a decode can
// stop between any two pieces and go on later; timed, the pieces follow the speed
// measured on the ones before, so one piece takes about half the time left. Every picture comes out as 8-bit
// RGBA, straight alpha: palettes, grey and transparent colours expanded, 16-bit
// samples cut to their high byte, no gamma applied.
class PngDecode : public PictureDecode {
public:
    explicit PngDecode(std::vector<unsigned char> bytes);
    ~PngDecode() override;
    PngDecode(const PngDecode&) = delete;
    PngDecode& operator=(const PngDecode&) = delete;

    Result run(bool timed, std::chrono::steady_clock::time_point until) override;

private:
    void begin();
    // libpng reports errors by longjmp out of these two: nothing between them and
    // the setjmp owns memory.
    bool start();
    bool feed(unsigned char* data, std::size_t n);
    void fail();
    // Bytes to feed next when `left` seconds remain.
    std::size_t nextPiece(double left) const;

    static void onError(png_structp png, png_const_charp message);
    static void onWarning(png_structp, png_const_charp) {}
    static png_voidp onMalloc(png_structp, png_alloc_size_t n);
    static void onFree(png_structp, png_voidp p);
    static void onInfo(png_structp png, png_infop info);
    static void onRow(png_structp png, png_bytep row, png_uint_32 y, int);
    static void onEnd(png_structp png, png_infop);

    std::vector<unsigned char> bytes_;
    std::size_t at_ = 0;
    std::size_t pixelsAt_ = 0;    // where the first IDAT chunk's data begins in the file
    std::size_t lastPiece_ = 0;   // bytes of the last timed piece
    double bytesPerSecond_ = 0;   // how fast it went, once long enough to tell
    std::uint32_t rows_ = 0;      // rows given by the reader so far (every pass of an interlaced one)
    double secondsPerRow_ = 0;    // what a row took, measured on the last piece long enough to tell
    double rowsPerByte_ = 0;      // rows a byte of the file gave lately (the most, fading)
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool ended_ = false, failed_ = false;
    char message_[160] = {0};
};

// A PNG's size from the first `n` bytes of its file: false with `error` set when
// they are not a PNG's or the size is out of bounds.
bool readPngSize(const unsigned char* head, std::size_t n, int& w, int& h, std::string& error);

// Two small PNGs (RGBA, and a palette with transparency, every row filter) for
// warmUpDecoder().
std::vector<std::vector<unsigned char>> pngWarmUpPictures();

}  // namespace fw
