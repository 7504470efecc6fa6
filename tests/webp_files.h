// WebP files in the tests: RGBA pixels coded lossless by libwebp's encoder with the
// colour under transparent pixels kept (as cwebp -exact), and bare headers claiming
// any size.
#pragma once

#include <webp/encode.h>

#include <cstdint>
#include <string>

namespace fwtest {

inline std::string le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A w x h RGBA picture as a WebP lossless file's bytes; empty when the encoder fails.
inline std::string encodeWebp(const std::uint8_t* rgba, int w, int h) {
    WebPConfig config;
    WebPPicture pic;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&pic)) return {};
    config.lossless = 1;
    config.exact = 1;
    config.method = 1;  // fast: the tests want the format, not the smallest file
    pic.use_argb = 1;
    pic.width = w;
    pic.height = h;
    WebPMemoryWriter out;
    WebPMemoryWriterInit(&out);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &out;
    const bool ok = WebPPictureImportRGBA(&pic, rgba, w * 4) && WebPEncode(&config, &pic);
    std::string bytes = ok ? std::string(reinterpret_cast<const char*>(out.mem), out.size) : std::string();
    WebPPictureFree(&pic);
    WebPMemoryWriterClear(&out);
    return bytes;
}

// The RIFF container around one chunk, its sizes as given.
inline std::string riffChunk(const char* fourcc, const std::string& body) {
    const std::string chunk = std::string(fourcc, 4) + le32(std::uint32_t(body.size())) + body;
    return "RIFF" + le32(std::uint32_t(4 + chunk.size())) + "WEBP" + chunk;
}

// A lossless header claiming w x h (1 to 16384 a side), and a few bytes of nothing.
inline std::string claimingWebp(std::uint32_t w, std::uint32_t h) {
    const std::uint32_t bits = (w - 1) | ((h - 1) << 14) | (1u << 28);  // with alpha, version 0
    return riffChunk("VP8L", "\x2f" + le32(bits) + std::string(11, '\0'));
}

// An extended header alone, its canvas w x h (1 to 2^24 a side), animated or not.
inline std::string extendedWebp(std::uint32_t w, std::uint32_t h, bool animated) {
    const std::string canvas = le32(w - 1).substr(0, 3) + le32(h - 1).substr(0, 3);
    return riffChunk("VP8X", std::string(1, animated ? '\x12' : '\x10') + std::string(3, '\0') + canvas);
}

}  // namespace fwtest
