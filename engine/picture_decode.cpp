// Picture decoding: files read whole (at most 64 MiB), told apart by their signature
// in readAsPng() alone, and handed to the PNG or the WebP decoder.
#include "picture_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "log.h"
#include "texture.h"
#include "webp_decode.h"
#if FW_PNG_PICTURES
#include "png_decode.h"
#endif

namespace fw {

// No picture the game could draw comes near this; a larger file is not read at all.
static constexpr long kMaxFileBytes = 64L << 20;
// Enough of a file to read the size from any header this build knows.
static constexpr std::size_t kHeadBytes = 32;

#if FW_PNG_PICTURES
// The one place a file's format is decided: WebP by its RIFF container, anything else
// is the PNG reader's to accept or refuse. Without PNG, the WebP reader takes them all.
static bool readAsPng(const unsigned char* head, std::size_t n) { return !isWebpSignature(head, n); }
#endif

std::size_t nextPieceBytes(const PieceSpeed& speed, double left, std::size_t last, std::size_t least,
                           std::size_t most) {
    most = std::min(2 * last, most);
    double fits = -1;
    if (speed.secondsPerRow > 0 && speed.rowsPerByte > 0) fits = left / 2 / (speed.secondsPerRow * speed.rowsPerByte);
    else if (speed.bytesPerSecond > 0) fits = speed.bytesPerSecond * left / 2;
    if (fits < 0 || fits >= static_cast<double>(most)) return most;
    return std::max(least, static_cast<std::size_t>(fits));
}

std::string pictureSizeError(long w, long h) {
    return "a picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels (at least 1 and at most " +
           std::to_string(TextureCache::kMaxSide) + " a side)";
}

// The whole file, or false with `error` set.
static bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "Couldn't open " + path;
        return false;
    }
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long n = ok ? std::ftell(f) : -1;
    ok = ok && n >= 0 && n <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(n));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok) error = n > kMaxFileBytes ? "a file larger than 64 MiB" : "Couldn't read " + path;
    return ok;
}

namespace {
// A file that could not be read: fails at once, saying why.
class Unreadable : public PictureDecode {
public:
    explicit Unreadable(std::string why) { error_ = std::move(why); }
    Result run(bool, std::chrono::steady_clock::time_point) override { return Failed; }
};
}  // namespace

std::unique_ptr<PictureDecode> openPicture(std::vector<unsigned char> bytes) {
#if FW_PNG_PICTURES
    if (readAsPng(bytes.data(), bytes.size())) return std::make_unique<PngDecode>(std::move(bytes));
#endif
    return std::make_unique<WebpDecode>(std::move(bytes));
}

std::unique_ptr<PictureDecode> openPicture(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readFile(path, bytes, error)) return std::make_unique<Unreadable>(error);
    return openPicture(std::move(bytes));
}

bool readPictureSize(const std::string& path, int& w, int& h, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "Couldn't open " + path;
        return false;
    }
    unsigned char head[kHeadBytes] = {0};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
#if FW_PNG_PICTURES
    if (readAsPng(head, n)) return readPngSize(head, n, w, h, error);
#endif
    return readWebpSize(head, n, w, h, error);
}

bool decodeImage(const std::string& path, Texture& out, std::string& error) {
    std::unique_ptr<PictureDecode> d = openPicture(path);
    if (d->run(false, {}) != PictureDecode::Done) {
        error = d->error();
        return false;
    }
    out.width = d->width();
    out.height = d->height();
    out.rgba = std::move(d->pixels());
    return true;
}

void warmUpDecoder() {
    std::vector<std::vector<unsigned char>> pictures = webpWarmUpPictures();
#if FW_PNG_PICTURES
    for (auto& p : pngWarmUpPictures()) pictures.push_back(std::move(p));
#endif
    for (auto& bytes : pictures) {
        std::unique_ptr<PictureDecode> d = openPicture(std::move(bytes));
        if (d->run(false, {}) != PictureDecode::Done)
            fw::log("Texture: the decoder's warm-up failed (%s)", d->error().c_str());
    }
}

}  // namespace fw
