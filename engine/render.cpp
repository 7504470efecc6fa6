// The picture quad every sprite and particle ends up as.
#include "render.h"

#include <algorithm>

#include "texture.h"

namespace fw {

void pushPicture(DrawList& out, const Texture& tex, const Affine& world, int opacity, Blend blend,
                 std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const float w = static_cast<float>(tex.width);
    const float h = static_cast<float>(tex.height);
    const auto a = static_cast<std::uint8_t>(std::clamp(opacity, 0, 255));

    DrawQuad q;
    q.texture = &tex;
    q.blend = blend;
    // Local corners in the order of DrawQuad: bottom-left, bottom-right, top-right, top-left.
    // The picture's top row sits at local y = h, so that is where v = 0.
    const Vec2 corner[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const float u[4] = {0, 1, 1, 0};
    const float v[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = world.apply(corner[i]);
        q.v[i] = Vertex{p.x, p.y, u[i], v[i], r, g, b, a};
    }
    out.quads.push_back(q);
}

}  // namespace fw
