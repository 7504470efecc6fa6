// The draw list: what a frame shows, as textured quads in logical coordinates,
// plus the black veil of a fade. Backends turn it into pixels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "geom.h"
#include "texture.h"

namespace fw {

enum class Blend : std::uint8_t { Alpha, Additive };

struct Vertex {
    float x, y;          // logical window coordinates, origin bottom-left
    float u, v;          // 0..1, v = 0 at the top row of the picture
    std::uint8_t r, g, b, a;
};
static_assert(offsetof(Vertex, a) == offsetof(Vertex, r) + 3, "the colour's bytes sit together");

struct DrawQuad {
    // Left unset, so that a quad is written once, in place.
    DrawQuad() {}
    const Texture* texture;  // never null
    Blend blend;
    Vertex v[4];             // bottom-left, bottom-right, top-right, top-left
};

struct DrawList {
    Size logical{768, 1024};
    std::vector<DrawQuad> quads;
    float veil = 0;  // 0..1 opacity of black drawn over everything (fades)
    bool missing = false;  // a picture to show is still being decoded (window build)
    void clear() {
        quads.clear();
        veil = 0;
        missing = false;
    }
};

// Appends a picture's quad: `world` maps the picture's pixel rectangle (0,0)-(w,h),
// w and h its size in pixels.
inline void pushQuad(DrawList& out, const Texture& tex, float w, float h, const Affine& world, std::uint8_t a,
                     Blend blend = Blend::Alpha, std::uint8_t r = 255, std::uint8_t g = 255, std::uint8_t b = 255) {

    // Corners in the order of DrawQuad: bottom-left, bottom-right, top-right, top-left.
    // The picture's top row sits at local y = h, so that is where v = 0. These are
    // world.apply() of the corners with the products by 0 left out.
    const float aw = world.a * w, bw = world.b * w, ch = world.c * h, dh = world.d * h;
    const float tx = world.tx, ty = world.ty;
    DrawQuad& q = out.quads.emplace_back();
    q.texture = &tex;
    q.blend = blend;
    const float x[4] = {tx, aw + tx, (aw + ch) + tx, ch + tx}, y[4] = {ty, bw + ty, (bw + dh) + ty, dh + ty};
    const float u[4] = {0, 1, 1, 0}, v[4] = {1, 1, 0, 0};
    // The colour in one store a corner rather than four.
    const std::uint8_t rgba[4] = {r, g, b, a};
    std::uint32_t colour;
    std::memcpy(&colour, rgba, 4);
    for (int k = 0; k < 4; ++k) {
        Vertex& o = q.v[k];
        o.x = x[k];
        o.y = y[k];
        o.u = u[k];
        o.v = v[k];
        std::memcpy(reinterpret_cast<unsigned char*>(&o) + offsetof(Vertex, r), &colour, 4);
    }
}

inline void pushQuad(DrawList& out, const Texture& tex, const Affine& world, std::uint8_t a,
                     Blend blend = Blend::Alpha, std::uint8_t r = 255, std::uint8_t g = 255, std::uint8_t b = 255) {
    pushQuad(out, tex, static_cast<float>(tex.width), static_cast<float>(tex.height), world, a, blend, r, g, b);
}

// The same with any opacity, clamped to 0..255.
inline void pushPicture(DrawList& out, const Texture& tex, const Affine& world, int opacity,
                        Blend blend = Blend::Alpha, std::uint8_t r = 255, std::uint8_t g = 255,
                        std::uint8_t b = 255) {
    pushQuad(out, tex, world, static_cast<std::uint8_t>(std::clamp(opacity, 0, 255)), blend, r, g, b);
}

// Draws draw lists into pixels of a given output size (exact fit: both axes stretched).
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void render(const DrawList& list) = 0;
    virtual void present() {}
    // Uploads decoded pictures of the cache ahead of their first drawing, for
    // about `seconds` (at least a band of one when there is any): those scenes asked
    // for, then with `prefetched` those asked for ahead, while the copies held stay
    // within the cache's budget.
    virtual void uploadAhead(TextureCache& cache, double seconds, bool prefetched = false) {
        (void)cache;
        (void)seconds;
        (void)prefetched;
    }
    // Bytes of the GPU copies held.
    virtual std::size_t textureBytes() const { return 0; }
    // Draws nothing that shows (the frame is cleared and not presented), once, so that
    // the drawing's first use, where a browser compiles its shaders, comes before the
    // first frame on screen.
    virtual void warmUp() {}
    // GPU copies of the pictures `list` shows, uploaded for about `seconds` (large ones
    // in row bands, small ones whole where they fit); true when every picture it shows
    // has one (a picture left out is uploaded as it is drawn, and a renderer drawing from
    // the pixels themselves has nothing to do). False too while one it shows without a
    // copy is being decoded again.
    virtual bool uploadFor(const DrawList& list, double seconds) {
        (void)list;
        (void)seconds;
        return true;
    }
    // The GPU lost what it held (a reset device): every copy is let go of, and the
    // pictures go up again as they are drawn or uploaded ahead.
    virtual void dropTextures() {}
    // Pictures held for drawing (for tests and benchmarks).
    virtual std::size_t textureCount() const { return 0; }
    // Writes the last rendered frame as PNG; false on failure.
    virtual bool savePng(const std::string& path) = 0;
};

// The headless renderer: draws into w x h RGBA pixels in memory, no window needed
// (platform/sdl_render.cpp).
std::unique_ptr<Renderer> makeSoftwareRenderer(int w, int h);

}  // namespace fw
