// Any bytes as a picture file through the texture cache, as a sprite would load it,
// decoded in the smallest slices for a few frames and then whole: no crash or
// sanitizer report, and the picture has pixels matching its size, or is a placeholder
// whose own few pixels stand in for it.
#include <cstdint>

#include "engine/texture.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fwfuzz::writeInput("in.png", data, size);
    fw::DecodeOptions opt;
    opt.threads = 0;
    opt.waitToDraw = false;
    opt.sliceSeconds = 1e-9;
    opt.aheadFrameSeconds = 0;
    fw::TextureCache cache(fwfuzz::scratchDir(), opt);
    std::shared_ptr<fw::Texture> t = cache.get("in.png");
    for (int i = 0; i < 3; ++i) cache.pump();
    cache.settle();
    fwfuzz::require(!t->pending, "still pending after settle");
    fwfuzz::require(t->width > 0 && t->height > 0, "a picture without area");
    fwfuzz::require(t->width <= fw::TextureCache::kMaxSide && t->height <= fw::TextureCache::kMaxSide,
                    "a picture larger than the limit");
    fwfuzz::require(t->rgba.size() == std::size_t(t->pixelWidth()) * std::size_t(t->pixelHeight()) * 4,
                    "pixels that do not match their size");
    fwfuzz::require(t->placeholder ? t->pixelWidth() <= fw::TextureCache::kPlaceholderSize &&
                                         t->pixelHeight() <= fw::TextureCache::kPlaceholderSize
                                   : t->pixelWidth() == t->width && t->pixelHeight() == t->height,
                    "a placeholder larger than its own checks, or a picture not of its size");
    return 0;
}
