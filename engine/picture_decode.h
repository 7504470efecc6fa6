// Picture decoding: a file's format told by its first bytes, then decoded in pieces
// that can stop at a deadline and go on later. PNG (png_decode) everywhere but the
// browser build, whose packed pictures are WebP lossless under their .png names
// (webp_decode). Pictures come out as 8-bit RGBA, straight alpha; none larger than
// TextureCache::kMaxSide a side is read.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Which formats this build reads: PNG unless built without it (the browser build).
#ifndef FW_PNG_PICTURES
#define FW_PNG_PICTURES 1
#endif

namespace fw {

class Texture;

// One picture's decode, fed its file's bytes a piece at a time.
class PictureDecode {
public:
    enum Result { More, Done, Failed };

    virtual ~PictureDecode() = default;

    // Feeds the file until its pixels are all there, or (with `timed`) until `until`.
    virtual Result run(bool timed, std::chrono::steady_clock::time_point until) = 0;

    int width() const { return width_; }
    int height() const { return height_; }
    std::vector<std::uint8_t>& pixels() { return rgba_; }
    const std::string& error() const { return error_; }

protected:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> rgba_;
    std::string error_;
};

// The decoder for a file's bytes, picked by their signature (RIFF....WEBP is WebP,
// anything else goes to the PNG reader, or to the WebP one in a build without PNG).
std::unique_ptr<PictureDecode> openPicture(std::vector<unsigned char> bytes);
// The same for a file read whole; one that cannot be read gives a decode that fails.
std::unique_ptr<PictureDecode> openPicture(const std::string& path);

// Reads a picture's size from its header: false with `error` set when the file is
// not a picture this build reads or its size is out of bounds.
bool readPictureSize(const std::string& path, int& w, int& h, std::string& error);

// Decodes a picture file whole to 8-bit RGBA; false with `error` set on failure.
bool decodeImage(const std::string& path, Texture& out, std::string& error);

// Small pictures of every kind this build reads, decoded once as the first cache is
// made, behind the page's loader: the browser compiles the decoder's code as it first
// runs it, which would otherwise land in the first frame.
void warmUpDecoder();

// For the decoders: a size out of bounds, said the same way for every format.
std::string pictureSizeError(long w, long h);

// For the decoders: the bytes of the next piece of a file when `left` seconds remain,
// from the speed measured on the pieces before (rows cost about the same all through a
// picture while a byte may hold a row or a hundred, so in rows where rows have come,
// else in bytes): what fits in half the time left, at most twice `last` and `most`, at
// least `least`.
struct PieceSpeed {
    double secondsPerRow = 0, rowsPerByte = 0;  // 0: no rows yet
    double bytesPerSecond = 0;                  // 0: no piece long enough to tell
};
std::size_t nextPieceBytes(const PieceSpeed& speed, double left, std::size_t last, std::size_t least,
                           std::size_t most);

}  // namespace fw
