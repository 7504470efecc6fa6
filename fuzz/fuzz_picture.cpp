// Any bytes as a picture file through the texture cache, as a sprite would load it,
// decoded in the smallest slices for a few frames and then whole: no crash or
// sanitizer report, and the picture is a placeholder or has pixels matching its size.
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
    fwfuzz::require(t->rgba.size() == std::size_t(t->width) * std::size_t(t->height) * 4,
                    "pixels that do not match the size");
    return 0;
}
