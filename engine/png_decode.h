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

namespace fw {

class Texture;

// A PNG decoded as its bytes are fed to libpng's push reader, so that a decode can
// stop between any two pieces and go on later; timed, the pieces follow the speed
// measured on the ones before, so one piece takes about half the time left. Every picture comes out as 8-bit
// RGBA, straight alpha: palettes, grey and transparent colours expanded, 16-bit
// samples cut to their high byte, no gamma applied.
class PngDecode {
public:
    enum Result { More, Done, Failed };

    explicit PngDecode(const std::string& path);
    explicit PngDecode(std::vector<unsigned char> bytes);
    ~PngDecode();
    PngDecode(const PngDecode&) = delete;
    PngDecode& operator=(const PngDecode&) = delete;

    // Feeds the file until its pixels are all there, or (with `timed`) until `until`.
    Result run(bool timed, std::chrono::steady_clock::time_point until);

    int width() const { return width_; }
    int height() const { return height_; }
    std::vector<std::uint8_t>& pixels() { return rgba_; }
    const std::string& error() const { return error_; }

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
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> rgba_;
    bool ended_ = false, failed_ = false;
    std::string error_;
    char message_[160] = {0};
};

// Reads a PNG's size from its header: false with `error` set when the file is
// not a PNG or its size is out of bounds.
bool readPngSize(const std::string& path, int& w, int& h, std::string& error);

// Decodes a PNG file (nothing else) to 8-bit RGBA; false with `error` set on failure.
bool decodeImage(const std::string& path, Texture& out, std::string& error);

// Two small pictures (RGBA, and a palette with transparency, every row filter), decoded
// once as the first cache is made, behind the page's loader: the browser compiles the
// decoder's code as it first runs it, which would otherwise land in the first frame.
void warmUpDecoder();

}  // namespace fw
