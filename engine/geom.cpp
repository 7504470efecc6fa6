// Rectangle tests and affine transforms.
#include "geom.h"

#include <algorithm>

namespace fw {

// Edge-inclusive rectangle tests, and the inverse and bounds of affine transforms, in plain float
// arithmetic without tolerance.
bool Rect::containsPoint(Vec2 p) const {
    return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
}

bool Rect::intersectsRect(const Rect& r) const {
    return !(maxX() < r.minX() || r.maxX() < minX() || maxY() < r.minY() || r.maxY() < minY());
}

Affine Affine::inverse() const {
    float det = a * d - b * c;
    if (det == 0) return identity();  // degenerate (zero scale): nothing sensible to map back to
    float id = 1.0f / det;
    Affine r;
    r.a = d * id;
    r.b = -b * id;
    r.c = -c * id;
    r.d = a * id;
    // The inverse also has to undo the offset: for scale 2 and tx 10, det is 4 and this gives (0 -
    // 20) / 4 = -5, so x = x' / 2 - 5.
    r.tx = (c * ty - d * tx) * id;
    r.ty = (b * tx - a * ty) * id;
    return r;
}

Rect Affine::applyToRect(const Rect& r) const {
    Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
                 apply({r.maxX(), r.maxY()}), apply({r.minX(), r.maxY()})};
    // All four corners count, as rotation can make any of them the extreme.
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace fw
