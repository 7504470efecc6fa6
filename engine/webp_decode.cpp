// WebP decoding with libwebp's incremental decoder: the container and the header
// checked first (the file held whole, its size within bounds), the rows taken in as
// the decoder finishes them, and a feed that stops at a deadline between pieces sized
// from how fast the pieces before them went.
#include "webp_decode.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "texture.h"

namespace fw {

// Bytes handed to the decoder at a time when a decode may stop: what they decode to is
// done before it looks at the clock again. Until the first rows come (the header, and in
// a lossless picture its transforms and codes, read again from the start at each piece)
// the first piece is kFirstFeedBytes and the next ones an eighth of what was given (at
// least kHeadFeedBytes), so the piece that ends the header holds little of the pixels
// after it, which in a flat picture come hundreds of rows to a few bytes (OV_Open.png:
// 704 of its 992 rows in its first 512 bytes). Each later one is what the speed measured
// on the ones before fits in half the time left, at most twice the last, so a slow
// device gets smaller pieces. Rows cost about the same all through a picture while a
// byte may hold a row or a hundred (a flat part is a few long copies), so the speed is
// taken in rows once rows come. A lossless picture goes back to its last check-point
// (every kCheckRows rows) when a piece ends inside it: a piece of fewer bytes than those
// rows take, or below kMinFeedBytes, decodes again more than the smaller piece saves;
// in a flat part a few bytes hold them, down to kLeastFeedBytes.
static constexpr std::size_t kFirstFeedBytes = 64;
static constexpr std::size_t kHeadFeedBytes = 16;
static constexpr std::size_t kMinFeedBytes = 64;
static constexpr std::size_t kLeastFeedBytes = 8;
static constexpr double kCheckRows = 16;
static constexpr std::size_t kMaxFeedBytes = 64 << 10;
// A piece quicker than this tells nothing of its speed (a browser's clock is coarse).
static constexpr double kClockSeconds = 100e-6;

static std::uint32_t le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

bool isWebpSignature(const unsigned char* head, std::size_t n) {
    return n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
}

bool readWebpSize(const unsigned char* head, std::size_t n, int& w, int& h, std::string& error) {
    if (!isWebpSignature(head, n)) {
        error = "not a WebP file";
        return false;
    }
    // The first chunk holds the size: the extended header's canvas, or the lossless or
    // lossy picture's own header.
    long pw = 0, ph = 0;
    const unsigned char* chunk = head + 12;
    const unsigned char* body = head + 20;
    if (n >= 30 && std::memcmp(chunk, "VP8X", 4) == 0) {
        pw = long(le(body + 4, 3)) + 1;
        ph = long(le(body + 7, 3)) + 1;
    } else if (n >= 25 && std::memcmp(chunk, "VP8L", 4) == 0 && body[0] == 0x2f) {
        const std::uint32_t bits = le(body + 1, 4);
        pw = long(bits & 0x3fff) + 1;
        ph = long((bits >> 14) & 0x3fff) + 1;
    } else if (n >= 30 && std::memcmp(chunk, "VP8 ", 4) == 0 && std::memcmp(body + 3, "\x9d\x01\x2a", 3) == 0) {
        pw = long(le(body + 6, 2) & 0x3fff);
        ph = long(le(body + 8, 2) & 0x3fff);
    } else {
        error = "the WebP header is cut short or damaged";
        return false;
    }
    if (pw < 1 || ph < 1 || pw > TextureCache::kMaxSide || ph > TextureCache::kMaxSide) {
        error = pictureSizeError(pw, ph);
        return false;
    }
    w = static_cast<int>(pw);
    h = static_cast<int>(ph);
    return true;
}

// What a failed status says, after "a damaged WebP (".
static const char* statusText(VP8StatusCode s) {
    switch (s) {
    case VP8_STATUS_OUT_OF_MEMORY: return "no memory for the decoder";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "a feature this reader does not take";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "cut short before its end";
    default: return "its data cannot be read";
    }
}

WebpDecode::WebpDecode(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {
    int w = 0, h = 0;
    if (!readWebpSize(bytes_.data(), bytes_.size(), w, h, error_)) {
        failed_ = true;
        return;
    }
    // The container's own size must lie inside the file.
    if (std::size_t(le(bytes_.data() + 4, 4)) > bytes_.size() - 8) {
        error_ = "a damaged WebP (cut short before its end)";
        failed_ = true;
        return;
    }
    WebPBitstreamFeatures features;
    const VP8StatusCode s = WebPGetFeatures(bytes_.data(), bytes_.size(), &features);
    if (s != VP8_STATUS_OK || features.width != w || features.height != h) {
        error_ = std::string("a damaged WebP (") + (s != VP8_STATUS_OK ? statusText(s) : "two sizes in its header") + ")";
        failed_ = true;
        return;
    }
    if (features.has_animation) {
        error_ = "an animated WebP";
        failed_ = true;
        return;
    }
    width_ = w;
    height_ = h;
    // The decoder writes into a buffer of its own, and its rows are taken in as they
    // come: filling a whole picture's buffer at once (in the browser, 3 MB take 12 ms)
    // would land in one slice.
    rgba_.reserve(std::size_t(w) * h * 4);
    idec_ = WebPINewRGB(MODE_RGBA, nullptr, 0, 0);
    if (!idec_) {
        error_ = "a damaged WebP (no memory for the decoder)";
        failed_ = true;
    }
}

WebpDecode::~WebpDecode() {
    if (idec_) WebPIDelete(idec_);
}

std::size_t WebpDecode::nextPiece(double left) const {
    if (lastPiece_ == 0) return kFirstFeedBytes;
    if (rowsPerByte_ == 0) return std::max(kHeadFeedBytes, at_ / 8);
    // What is left of a picture may be flatter than what came so far (a plain area below
    // a detailed one, a few bytes for hundreds of rows): sized on the rows a byte lately,
    // a piece would run long there, so those are at least the rest's on average.
    double rowsPerByte = rowsPerByte_;
    const std::size_t rowsDone = rgba_.size() / (std::size_t(width_) * 4);
    if (rowsPerByte > 0 && at_ < bytes_.size() && rowsDone < std::size_t(height_))
        rowsPerByte = std::max(rowsPerByte, double(std::size_t(height_) - rowsDone) / double(bytes_.size() - at_));
    const std::size_t least =
        rowsPerByte > 0 ? std::clamp(std::size_t(kCheckRows / rowsPerByte), kLeastFeedBytes, kMinFeedBytes)
                        : kMinFeedBytes;
    return nextPieceBytes({secondsPerRow_, rowsPerByte, bytesPerSecond_}, left, lastPiece_, least, kMaxFeedBytes);
}

PictureDecode::Result WebpDecode::run(bool timed, std::chrono::steady_clock::time_point until) {
    using Clock = std::chrono::steady_clock;
    while (!failed_ && !ended_) {
        if (at_ == bytes_.size()) {
            error_ = "a damaged WebP (its pixels end early)";
            failed_ = true;
            break;
        }
        std::size_t n = bytes_.size() - at_;
        const Clock::time_point began = timed ? Clock::now() : Clock::time_point{};
        if (timed) n = std::min(n, nextPiece(std::max(0.0, std::chrono::duration<double>(until - began).count())));
        at_ += n;
        const VP8StatusCode s = WebPIUpdate(idec_, bytes_.data(), at_);
        if (s == VP8_STATUS_OK) {
            ended_ = true;
        } else if (s != VP8_STATUS_SUSPENDED) {
            error_ = std::string("a damaged WebP (") + statusText(s) + ")";
            failed_ = true;
            break;
        }
        const std::size_t rows = takeRows();
        if (!timed) continue;
        const Clock::time_point now = Clock::now();
        const double took = std::chrono::duration<double>(now - began).count();
        if (took >= kClockSeconds) bytesPerSecond_ = static_cast<double>(n) / took;
        sinceRowsSeconds_ += took;
        sinceRowsBytes_ += n;
        if (rows > 0) {
            rowsPerByte_ = std::max(static_cast<double>(rows) / static_cast<double>(sinceRowsBytes_), rowsPerByte_ * 0.9);
            if (sinceRowsSeconds_ >= kClockSeconds) secondsPerRow_ = sinceRowsSeconds_ / static_cast<double>(rows);
            sinceRowsSeconds_ = 0;
            sinceRowsBytes_ = 0;
        }
        lastPiece_ = n;
        if (!ended_ && now >= until) return More;
    }
    WebPIDelete(idec_);
    idec_ = nullptr;
    if (!failed_ && rgba_.size() != std::size_t(width_) * height_ * 4) {
        error_ = "a damaged WebP (no pixels)";
        failed_ = true;
    }
    if (failed_) {
        rgba_.clear();
        return Failed;
    }
    return Done;
}

std::size_t WebpDecode::takeRows() {
    int rows = 0, w = 0, h = 0, stride = 0;
    const std::uint8_t* out = WebPIDecGetRGB(idec_, &rows, &w, &h, &stride);
    const std::size_t have = rgba_.size() / (std::size_t(width_) * 4);
    if (!out || w != width_ || h != height_ || stride != width_ * 4 || rows > height_ || std::size_t(rows) <= have)
        return 0;
    rgba_.insert(rgba_.end(), out + have * stride, out + std::size_t(rows) * stride);
    return std::size_t(rows) - have;
}

std::vector<std::vector<unsigned char>> webpWarmUpPictures() {
    // 32x4 pixels of RGBA noise, and 300x5 of a palette with transparency, by cwebp -lossless -z 9 -exact.
    static const char kRgba[] =
    "\x52\x49\x46\x46\xc4\x01\x00\x00\x57\x45\x42\x50\x56\x50\x38\x4c\xb8\x01\x00\x00\x2f\x1f\xc0\x00\x10\x4d\x2c\x43\x44\xff\x83\x17"
    "\x11\xd1\xff\xb0\x40\xd1\xb6\xed\x98\x16\x27\x4d\xb2\x6d\xa3\x61\x09\x36\xb3\xe3\xe4\x49\x8a\x93\xcd\x35\x58\x5d\xd5\xf6\xa4\x39"
    "\x26\x39\x63\x1f\x7f\xfa\x8f\xe3\xdd\x01\xd4\x6c\xdb\x96\x65\x37\xd2\x98\xc0\x96\x80\x68\x49\xa7\xb0\xec\xee\xcd\x23\x23\xe8\x00"
    "\x44\xa7\x32\x00\xc9\x12\x07\xc9\x7e\xd7\xab\x39\xad\xb6\x6d\x59\x9e\x76\xff\xee\x2c\xc0\x02\x54\x67\x07\x0e\x3b\x40\xb3\xee\x90"
    "\x58\x80\x46\x26\x91\x59\x40\x57\x20\x59\x74\x4b\x1c\x8a\x13\x5b\xdb\x16\x65\x7c\xd2\x24\xc5\xdd\x1a\x3b\x70\x87\xec\xd2\xe8\x7f"
    "\xc3\x6d\x07\x0e\x8d\xe4\x0e\x1b\xa0\x91\x06\x32\x95\xe6\xb0\x02\x3b\x64\x93\x36\x49\xbb\xe7\x0e\x48\x01\x0e\xdf\x97\x0c\x2f\xc9"
    "\xbe\x75\xee\x36\xea\xbd\x3b\x2f\xfb\x09\xa0\x68\xa1\xc6\xab\x2a\xfb\x09\xa0\x48\x1f\xbc\xe4\x00\x00\x40\xd3\xa2\xc4\x60\x51\x41"
    "\xdc\x0b\x99\x08\xb4\x0a\xb0\x6e\x83\x30\x85\xcb\x0d\x87\x1c\xf8\x2b\x5a\x09\x58\xd5\x90\xf0\x41\x36\x0a\xed\x22\x6c\x3a\x70\xf8"
    "\x9f\xe1\xbc\x08\x58\x45\x24\x81\x4e\x0a\x36\x0d\x24\xfd\x90\x8b\x41\xa7\x04\xdb\x2e\x1c\xe7\x38\xef\x21\x14\x51\xe0\x95\x81\x5d"
    "\x0b\xa9\x00\xe4\x29\xaf\x98\x55\x66\xe2\x5f\xbf\x01\x82\xf8\x76\x4c\x9a\xcb\xc5\x7a\x8e\x37\x12\x9f\xcf\xe0\xfa\x92\x64\x14\x49"
    "\x8d\xd7\x4e\x86\x57\x56\x86\x97\x6a\x80\x22\xed\xd7\x52\xb3\x21\xc9\xc0\x1f\x5e\xda\xe2\xa5\x1e\x90\x4b\x83\xa5\x14\x82\x39\x45"
    "\xbb\xaf\x76\x31\xfc\x3a\x61\x0b\x5f\x5b\xa0\xac\xd4\x17\xe8\xf9\xf2\x04\x3f\x1c\x0a\xe4\xdb\xf7\xac\x78\x93\x4a\x64\x9d\x07\x6d"
    "\x96\x3d\x08\xb5\x9e\xf5\xec\xf6\xbf\x6a\x9d\x87\x82\x2d\xb1\xba\x96\x5d\x35\xf4\xea\xc8\xa8\xe3\x83\xa9\x78\x14\x36\xe5\xef\x69"
    "\xae\x6f\xda\x7f\x45\x97\xdb\x6f\x92\x28\x75\xd2\x8e\x55\x99\x51\x44\xd2\x22\xde\x2c\xa5\x64\x1e\xc6\x62\xca\x73\x05\x82\x3f\xe7"
    "\x1d\xa1\xd9\x1e\x64\x7d\xd9\x90\x6b\x38\xfb\x03";
    static const char kPalette[] =
    "\x52\x49\x46\x46\xf4\x00\x00\x00\x57\x45\x42\x50\x56\x50\x38\x4c\xe8\x00\x00\x00\x2f\x2b\x01\x01\x10\xd5\x38\xcd\xf6\x3f\x4e\x38"
    "\x6c\xd6\xc0\x62\xbb\x06\x96\x35\x6a\x59\x03\x8b\x65\x8d\x5a\xd6\xc0\x32\x06\xbf\x72\xfc\xc2\xa5\x13\x19\xf5\x1b\xa1\x55\x87\x2a"
    "\x71\x49\xd5\x6c\x4f\x09\x42\xc8\x56\x14\x4a\x28\xa1\x7c\x94\x50\x0e\x25\x94\x33\x59\x06\x6e\x1b\x29\x3a\x1f\xe3\xc0\xea\x1e\xb1"
    "\xba\xa0\x3c\x50\x7d\x60\x06\xdb\xc1\x71\xb0\x7c\x60\xf3\x83\xc3\xe0\x32\x28\x06\xfb\x1b\xce\x2f\xac\xff\xb0\x1b\x9c\x06\xbf\x2b"
    "\x8f\x9a\xb1\x3c\xed\xdf\xcc\xcf\x60\x45\xd7\x8b\x92\x44\x4a\xf5\x5a\xd1\x09\x36\xd5\x17\xf8\xe4\xb3\x68\xad\x28\xae\xcf\x21\x7a"
    "\x59\xe2\xf4\xd0\x75\x6f\x48\xc5\xec\x84\xdc\x64\x32\x21\x3e\x5f\x07\x74\x82\x63\x8a\x7c\xf2\x41\xf4\x34\x72\x93\x99\x42\xf4\xc3"
    "\xf4\xb2\x11\xd9\xa6\x3e\x07\x3b\x31\x97\x87\x1c\x05\xf4\x28\xab\x65\x36\xf9\x48\x97\xd7\x6c\xd2\xeb\xfd\x15\xf4\x1e\xba\xa7\xc2"
    "\x77\xd1\x52\xe6\x83\x26\x6e\xcf\xc2\x53\x92\x6c\xbc\x27\xbf\xfe\xa9\x9e\x0c\xdb\xe6\x6f\xae\xf5\x7a\xaa\x1d\x02";
    return {std::vector<unsigned char>(kRgba, kRgba + sizeof kRgba - 1),
            std::vector<unsigned char>(kPalette, kPalette + sizeof kPalette - 1)};
}

}  // namespace fw
