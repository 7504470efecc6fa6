// WebP decoding, for the browser build's pictures (WebP lossless under their .png
// names): the RIFF container and the picture's header checked before the decoder
// sees them, then libwebp's incremental decoder fed more of the file a piece at a
// time, so that a decode can stop at a deadline and go on later.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "picture_decode.h"

struct WebPIDecoder;

namespace fw {

// A WebP (lossless or not, without animation) decoded into its RGBA pixels, straight
// alpha, the colour under transparent pixels kept as stored.
class WebpDecode : public PictureDecode {
public:
    explicit WebpDecode(std::vector<unsigned char> bytes);
    ~WebpDecode() override;
    WebpDecode(const WebpDecode&) = delete;
    WebpDecode& operator=(const WebpDecode&) = delete;

    Result run(bool timed, std::chrono::steady_clock::time_point until) override;

private:
    // The rows the decoder has finished since the last call, copied after the others;
    // how many.
    std::size_t takeRows();
    // Bytes to feed next when `left` seconds remain.
    std::size_t nextPiece(double left) const;

    std::vector<unsigned char> bytes_;  // the decoder reads these in place
    std::size_t at_ = 0;                // how much of them it has been given
    std::size_t lastPiece_ = 0;         // bytes of the last timed piece
    double bytesPerSecond_ = 0;         // how fast the pieces went, once long enough to tell
    // Since the last piece that finished rows: the pieces' time and bytes (a piece
    // ending between two check-points finishes none, and its time counts with the next).
    double sinceRowsSeconds_ = 0;
    std::size_t sinceRowsBytes_ = 0;
    double secondsPerRow_ = 0;          // what a row took lately
    double rowsPerByte_ = 0;            // rows a byte of the file gave lately (the most, fading)
    WebPIDecoder* idec_ = nullptr;
    bool ended_ = false, failed_ = false;
};

// RIFF....WEBP: the container every WebP file starts with.
bool isWebpSignature(const unsigned char* head, std::size_t n);

// A WebP's size from the first `n` bytes of its file (30 are enough): false with
// `error` set when they are not a WebP's or the size is out of bounds.
bool readWebpSize(const unsigned char* head, std::size_t n, int& w, int& h, std::string& error);

// Two small WebP lossless pictures (RGBA noise, and a palette with transparency) for
// warmUpDecoder().
std::vector<std::vector<unsigned char>> webpWarmUpPictures();

}  // namespace fw
