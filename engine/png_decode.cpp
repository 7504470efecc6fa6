// PNG decoding with libpng's push reader: the file checked whole first (signature,
// every chunk inside the file), bounded allocations, and a feed that stops at a
// deadline between pieces sized from how fast the pieces before them went.
#include "png_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "texture.h"

namespace fw {

static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// No allocation of the PNG reader may pass what the largest picture needs (16-bit
// RGBA at 4096 a side, twice over), so a file that inflates without end fails
// instead of eating the memory.
static constexpr std::size_t kMaxDecodeBytes = std::size_t(4096) * 4096 * 8 * 2;
// Bytes fed to the reader at a time when a decode may stop: what they inflate to is
// decoded before it looks at the clock again. The first piece is a file of at most
// kFeedBytes whole, else its chunks up to the pixels and kFirstPixelBytes of those (a
// few hundred bytes of a flat picture may hold all its rows); each later one is what
// the speed measured on the ones before fits in half the time left (a slow device, or
// a part of a picture that inflates a lot, gets smaller pieces), at most twice the last.
static constexpr std::size_t kFeedBytes = 512;
static constexpr std::size_t kFirstPixelBytes = 64;
static constexpr std::size_t kMinFeedBytes = 32;
static constexpr std::size_t kMaxFeedBytes = 64 << 10;
// A piece quicker than this tells nothing of its speed (a browser's clock is coarse).
static constexpr double kClockSeconds = 100e-6;

// The file's bytes checked before any reader sees them: a PNG signature, and every
// chunk ending inside the file.
static bool checkChunks(const std::vector<unsigned char>& bytes, std::string& error, std::size_t& pixelsAt) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kPngSignature, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    for (std::size_t at = 8;;) {
        if (bytes.size() - at < 12) {
            error = "a damaged PNG (cut short before its end)";
            return false;
        }
        const unsigned char* c = bytes.data() + at;
        const std::size_t length = (std::size_t(c[0]) << 24) | (std::size_t(c[1]) << 16) | (std::size_t(c[2]) << 8) | c[3];
        if (length > bytes.size() - at - 12) {
            error = "a damaged PNG (a chunk runs past the end of the file)";
            return false;
        }
        if (std::memcmp(c + 4, "IEND", 4) == 0) return true;
        if (pixelsAt == 0 && std::memcmp(c + 4, "IDAT", 4) == 0) pixelsAt = at + 8;
        at += 12 + length;
    }
}

PngDecode::PngDecode(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) { begin(); }

PngDecode::~PngDecode() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
}

void PngDecode::begin() {
    if (!checkChunks(bytes_, error_, pixelsAt_)) {
        failed_ = true;
        return;
    }
    png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, this, onError, onWarning, nullptr, onMalloc, onFree);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_ || !start()) fail();
}

bool PngDecode::start() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_crc_action(png_, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);  // a damaged chunk is a damaged file
    png_set_user_limits(png_, TextureCache::kMaxSide, TextureCache::kMaxSide);
    png_set_progressive_read_fn(png_, this, onInfo, onRow, onEnd);
    return true;
}

bool PngDecode::feed(unsigned char* data, std::size_t n) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_process_data(png_, info_, data, n);
    return true;
}

void PngDecode::fail() {
    failed_ = true;
    if (error_.empty()) error_ = std::string("a damaged PNG (") + (message_[0] ? message_ : "no memory for the reader") + ")";
}

void PngDecode::onError(png_structp png, png_const_charp message) {
    auto* self = static_cast<PngDecode*>(png_get_error_ptr(png));
    std::snprintf(self->message_, sizeof self->message_, "%s", message);
    png_longjmp(png, 1);
}

png_voidp PngDecode::onMalloc(png_structp, png_alloc_size_t n) { return n > kMaxDecodeBytes ? nullptr : std::malloc(n); }

void PngDecode::onFree(png_structp, png_voidp p) { std::free(p); }

void PngDecode::onInfo(png_structp png, png_infop info) {
    auto* self = static_cast<PngDecode*>(png_get_progressive_ptr(png));
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
    if (w == 0 || h == 0 || w > TextureCache::kMaxSide || h > TextureCache::kMaxSide)
        png_error(png, "a size out of bounds");
    png_set_expand(png);  // palettes, grey below 8 bits and transparent colours
    png_set_strip_16(png);
    if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(w) * 4) png_error(png, "an unexpected pixel layout");
    self->width_ = static_cast<int>(w);
    self->height_ = static_cast<int>(h);
    // Rows in order are taken in as they come: the buffer's memory is touched a
    // slice at a time, not all at once here. Interlaced passes need all of it.
    self->rgba_.clear();
    self->rgba_.reserve(std::size_t(w) * h * 4);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) self->rgba_.resize(std::size_t(w) * h * 4);
}

void PngDecode::onRow(png_structp png, png_bytep row, png_uint_32 y, int) {
    auto* self = static_cast<PngDecode*>(png_get_progressive_ptr(png));
    ++self->rows_;
    if (!row || y >= static_cast<png_uint_32>(self->height_)) return;
    const std::size_t stride = std::size_t(self->width_) * 4;
    if (self->rgba_.size() < (y + 1) * stride) self->rgba_.resize((y + 1) * stride);
    png_progressive_combine_row(png, self->rgba_.data() + y * stride, row);
}

void PngDecode::onEnd(png_structp png, png_infop) { static_cast<PngDecode*>(png_get_progressive_ptr(png))->ended_ = true; }

std::size_t PngDecode::nextPiece(double left) const {
    if (lastPiece_ == 0)
        return bytes_.size() <= kFeedBytes ? bytes_.size() : std::max(kMinFeedBytes, pixelsAt_ + kFirstPixelBytes);
    // The rows the bytes gave lately, at most.
    return nextPieceBytes({secondsPerRow_, rowsPerByte_, bytesPerSecond_}, left, lastPiece_, kMinFeedBytes,
                          kMaxFeedBytes);
}

PngDecode::Result PngDecode::run(bool timed, std::chrono::steady_clock::time_point until) {
    using Clock = std::chrono::steady_clock;
    while (!failed_ && !ended_) {
        if (at_ == bytes_.size()) {
            error_ = "a damaged PNG (its pixels end early)";
            failed_ = true;
            break;
        }
        std::size_t n = bytes_.size() - at_;
        const std::uint32_t rowsBefore = rows_;
        const Clock::time_point began = timed ? Clock::now() : Clock::time_point{};
        if (timed) n = std::min(n, nextPiece(std::max(0.0, std::chrono::duration<double>(until - began).count())));
        if (!feed(bytes_.data() + at_, n)) {
            fail();
            break;
        }
        at_ += n;
        if (!timed) continue;
        const Clock::time_point now = Clock::now();
        const double took = std::chrono::duration<double>(now - began).count();
        const double rows = rows_ - rowsBefore;
        if (took >= kClockSeconds) bytesPerSecond_ = static_cast<double>(n) / took;
        if (rows > 0) {
            rowsPerByte_ = std::max(rows / static_cast<double>(n), rowsPerByte_ * 0.9);
            if (took >= kClockSeconds) secondsPerRow_ = took / rows;
        }
        lastPiece_ = n;
        if (!ended_ && now >= until) return More;
    }
    if (failed_) return Failed;
    if (rgba_.size() != std::size_t(width_) * height_ * 4) {
        error_ = "a damaged PNG (no pixels)";
        failed_ = true;
        return Failed;
    }
    return Done;
}

std::vector<std::vector<unsigned char>> pngWarmUpPictures() {
    static const char kRgba[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x60\x00\x00\x00\x05\x08\x06\x00\x00\x00\xba\xa1\xe9"
    "\xd1\x00\x00\x02\x22\x49\x44\x41\x54\x78\xda\x63\xa8\x64\xe7\x13\x95\x51\xd6\x32\xb4\xb0\x77\xf3\x0d\x89\x4e\xca\x2c\x28\xaf\x6b"
    "\xed\x99\x3c\x6b\xe1\x8a\xf5\xdb\xf6\x1e\x39\x7d\xe9\xe6\x83\xe7\xef\xbe\x32\x3a\xf1\x8b\xc9\xaa\x68\x1b\x59\x3a\xb8\xfb\x85\xc6"
    "\x24\x67\x15\x56\xd4\xb7\xf5\x4e\x99\xbd\x68\xe5\x86\xed\xfb\x8e\x9e\xb9\x7c\xeb\xe1\x8b\xf7\xdf\x98\x38\xf7\x8a\xcb\xa9\xea\x18"
    "\x5b\x39\x7a\xf8\x87\xc5\xa6\x64\x17\x55\x36\xb4\xf7\x4d\x9d\xb3\x78\xd5\xc6\x1d\xfb\x8f\x9d\xbd\x72\xfb\xd1\xcb\x0f\xdf\x99\xb9"
    "\x04\x3f\xc9\xab\xe9\x9a\x58\x3b\x79\x06\x84\xc7\xa5\xe6\x14\x57\x35\x76\xf4\x4f\x9b\xbb\x64\xf5\xa6\x9d\x07\x8e\x9f\xbb\x7a\xe7"
    "\xf1\xab\x8f\x3f\x58\xb8\x85\x24\x15\xd5\xf5\x4c\x6d\x9c\xbd\x02\x23\xe2\xd3\x72\x4b\xaa\x9b\x3a\x27\x4c\x9f\xb7\x74\xcd\xe6\x5d"
    "\x07\x4f\x9c\xbf\x76\xf7\xc9\xeb\x4f\x3f\x59\x79\x84\xa5\x14\xd9\xf4\xcd\x6c\x5d\xbc\x83\x22\x13\xd2\xf3\x4a\x6b\x9a\xbb\x26\xce"
    "\x98\xbf\x6c\xed\x96\xdd\x87\x4e\x5e\xb8\x7e\xef\xe9\x9b\xcf\xbf\xd8\x78\x45\xa4\x95\x34\x3f\x98\xdb\xb9\xfa\x04\x47\x25\x66\xe4"
    "\x97\xd5\xb6\x74\x4f\x9a\xb9\x60\xf9\xba\xad\x7b\x0e\x9f\xba\x78\xe3\xfe\xb3\xb7\x5f\x18\xa0\x5e\x6f\xc1\xe7\x75\x0e\xa8\xd7\xcb"
    "\xf1\x79\x5d\x00\xea\xf5\x24\x7c\x5e\x97\x80\x7a\xfd\x03\x8a\xd7\x19\x3f\x83\xdc\x69\x40\xc0\x9d\xa7\x09\x46\x11\xd0\x9d\xbe\x04"
    "\xa3\x08\xe8\xce\x32\x82\x51\x04\x74\xa7\x2f\xc1\x28\x52\x50\xd7\x3b\x4e\x30\x8a\x34\xf4\xcd\xd8\x09\x46\x11\xd0\xeb\x0a\x04\xa3"
    "\x08\xe8\xf5\x40\x82\x51\x04\xf4\xba\x28\xc1\x28\x02\x7a\x7d\x16\x8a\xd7\x99\xf8\x41\xee\x24\x94\x94\x3a\x09\x46\x11\xd0\x9d\x9f"
    "\x08\x46\x11\xd0\x9d\xc7\x08\x46\x11\xd0\x9d\xb7\x08\x46\x11\x30\x29\x9d\x22\x18\x45\xc0\x5c\xf4\x98\x60\x14\x01\xbd\xee\x42\x30"
    "\x8a\x80\x5e\xdf\x4d\x30\x8a\x80\x5e\x37\x24\x18\x45\x40\xaf\x0b\xa1\x78\x9d\xd9\x95\x88\xdc\xae\xf1\x97\x88\xdc\x6e\x90\x4f\x44"
    "\x6e\xb7\x68\x21\x22\xb7\x3b\xdc\x27\x22\xb7\x7b\xcc\x22\x22\xb7\x07\x5c\x27\x18\x45\x40\xaf\x1f\x25\x18\x45\x40\xaf\x6f\x26\x18"
    "\x45\x40\xaf\x5f\x20\x18\x45\x40\xaf\x97\xa1\x78\x9d\x65\x0d\x11\xb9\xdd\x94\x8f\x88\xdc\x6e\xdb\x4f\x44\x6e\x77\x0d\x26\x22\xb7"
    "\xfb\x2e\x27\x22\xb7\x87\x9a\x12\x91\xdb\x63\x73\x08\x46\x11\xd0\xeb\x1d\x04\xa3\x08\xe8\xf5\x89\x04\xa3\x08\xe8\x75\x7b\x82\x51"
    "\x04\xf4\xba\x02\x8a\xd7\x01\xae\x7e\xb0\xac\xc0\x85\x4a\x05\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    static const char kPalette[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x01\x2c\x00\x00\x00\x05\x08\x03\x00\x00\x00\xc8\x77\x21"
    "\x0d\x00\x00\x00\x30\x50\x4c\x54\x45\x00\x25\x4a\x6f\x94\xb9\xde\x03\x28\x4d\x72\x97\xbc\xe1\x06\x2b\x50\x75\x9a\xbf\xe4\x09\x2e"
    "\x53\x78\x9d\xc2\xe7\x0c\x31\x56\x7b\xa0\xc5\xea\x0f\x34\x59\x7e\xa3\xc8\xed\x12\x37\x5c\x81\xa6\xcb\x76\x3a\xe9\xe8\x00\x00\x00"
    "\x08\x74\x52\x4e\x53\x00\x20\x40\x60\x80\xa0\xc0\xe0\xb1\xe1\xc8\x71\x00\x00\x00\x43\x49\x44\x41\x54\x78\xda\xed\xd2\xd7\x09\x00"
    "\x20\x10\x04\x51\x73\x0e\xfd\x77\x2b\xd3\xc1\xe1\xa7\xde\x2b\x60\x60\x61\x8d\x81\x47\x42\xc5\xc0\x86\x43\x44\x41\xc7\x82\x45\x40"
    "\x46\xc3\xc4\xcb\x3d\xfb\xe5\xea\xcb\x9e\xd3\xef\xc8\x7b\x5e\xbf\x23\xef\x05\xfd\x8e\xbc\x77\x00\x56\x34\x2b\x71\x74\xd8\x33\x26"
    "\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    return {std::vector<unsigned char>(kRgba, kRgba + sizeof kRgba - 1),
            std::vector<unsigned char>(kPalette, kPalette + sizeof kPalette - 1)};
}

bool readPngSize(const unsigned char* head, std::size_t n, int& w, int& h, std::string& error) {
    if (n < 8 || std::memcmp(head, kPngSignature, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    if (n < 24 || std::memcmp(head + 12, "IHDR", 4) != 0) {
        error = "the PNG header is cut short or damaged";
        return false;
    }
    auto be32 = [](const unsigned char* p) {
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    };
    const std::uint32_t pw = be32(head + 16), ph = be32(head + 20);
    if (pw == 0 || ph == 0 || pw > TextureCache::kMaxSide || ph > TextureCache::kMaxSide) {
        error = pictureSizeError(static_cast<long>(pw), static_cast<long>(ph));
        return false;
    }
    w = static_cast<int>(pw);
    h = static_cast<int>(ph);
    return true;
}

}  // namespace fw
