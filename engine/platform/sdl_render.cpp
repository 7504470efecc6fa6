// Draw lists into pixels through an SDL_Renderer: every quad as two textured
// triangles, consecutive quads of one texture and blend mode in one call. The
// window's renderer, the headless one drawing into memory, large pictures uploaded
// in row bands, and shots written as PNG (png_write).
#include "engine/platform/sdl_render.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform/png_write.h"
#include "engine/texture.h"

namespace fw {
namespace {

// A quad with a corner farther out than this (or not a number) is skipped.
constexpr float kFarPixels = 16777216.0f;
// Row bands of a large picture: about this much until the upload speed is known, and
// within these bounds after.
constexpr std::size_t kBandBytes = 256 << 10;
constexpr std::size_t kMinBandBytes = 16 << 10;
constexpr std::size_t kMaxBandBytes = 1 << 20;
// An upload quicker than this tells nothing of its speed (a browser's clock is coarse).
constexpr double kClockSeconds = 100e-6;

class SdlRenderer : public Renderer {
public:
    // Takes ownership of `renderer` and of `surface` (may be null for a window).
    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* surface, bool software)
        : sdl_(renderer), surface_(surface), software_(software) {}
    ~SdlRenderer() override {
        dropTextures();
        SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void render(const DrawList& list) override;
    void present() override {
        if (!surface_) SDL_RenderPresent(sdl_);
    }
    bool savePng(const std::string& path) override;
    void uploadAhead(TextureCache& cache, double seconds, bool prefetched) override;
    std::size_t textureCount() const override { return textures_.size(); }
    std::size_t textureBytes() const override { return textureBytes_; }
    void dropTextures() override {
        for (auto& entry : textures_) destroy(entry.second.sdl);
        for (auto& b : banded_) destroy(b.sdl);
        textures_.clear();
        banded_.clear();
    }
    bool uploadFor(const DrawList& list, double seconds) override;
    void warmUp() override;

private:
    struct Held {
        SDL_Texture* sdl;               // null when the upload failed
        std::weak_ptr<const Texture> owner;
        bool owned;                     // false for pictures not held by a shared_ptr (never released)
    };
    using Clock = std::chrono::steady_clock;
    // A large picture uploaded in row bands over frames, drawn only once whole.
    struct Banded {
        std::shared_ptr<const Texture> tex;
        SDL_Texture* sdl;
        int rows;  // uploaded so far, from the top
    };
    SDL_Texture* textureFor(const Texture& tex);
    SDL_Texture* upload(const Texture& tex);
    SDL_Texture* create(const Texture& tex);
    void destroy(SDL_Texture* t);
    void keep(const Texture& tex, SDL_Texture* t);
    // The banded upload of `tex`, begun now if need be; null when it cannot be.
    Banded* bandedFor(const std::shared_ptr<const Texture>& tex);
    // Uploads bands of `b` (one at least) until `end`; true once whole, and kept then.
    bool uploadBands(Banded& b, Clock::time_point end);
    // Rows of `w` pixels for the next band when `left` seconds remain: what the upload
    // speed measured so far fits in half of them, between kMinBandBytes and kMaxBandBytes.
    int bandRows(int w, double left) const;
    // Whether a whole upload of `bytes` is expected to fit in `left` seconds.
    bool fitsWhole(std::size_t bytes, double left) const;
    // An upload of this picture in bands is under way.
    bool isBanded(const Texture& tex) const;
    // Times one upload of `bytes` that began at `began`.
    void measure(std::size_t bytes, Clock::time_point began);
    void dropBandedGone();
    void releaseGone();
    void flushBatch(SDL_Texture* tex, Blend blend);
    void addQuad(const SDL_Vertex (&corner)[4]);

    SDL_Renderer* sdl_;
    SDL_Surface* surface_;
    // SDL's software triangle filler loses texture precision over large triangles
    // (stripes come out stepped), so big quads are cut into tiles there.
    bool software_;
    std::unordered_map<std::uint64_t, Held> textures_;
    std::vector<Banded> banded_;
    std::size_t textureBytes_ = 0;  // of every texture made and not destroyed
    // Bytes a second the uploads went at (0: none long enough to tell yet), so that a
    // slow device gets smaller bands.
    double uploadBytesPerSecond_ = 0;
    unsigned frames_ = 0;
    std::uint64_t forgets_ = 0;  // the cache's count when last looked at
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
};

SDL_Texture* SdlRenderer::textureFor(const Texture& tex) {
    auto it = textures_.find(tex.id);
    if (it != textures_.end()) return it->second.sdl;
    if (tex.pending) return nullptr;  // nothing to upload yet
    return upload(tex);
}

SDL_Texture* SdlRenderer::create(const Texture& tex) {
    SDL_Texture* t = nullptr;
    const int w = tex.pixelWidth(), h = tex.pixelHeight();
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
    if (w > 0 && h > 0 && tex.rgba.size() >= bytes) {
        t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (t) {
            textureBytes_ += bytes;
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        } else {
            fw::log("Render: cannot upload picture %s (%s)", tex.name.c_str(), SDL_GetError());
        }
    }
    return t;
}

void SdlRenderer::destroy(SDL_Texture* t) {
    if (!t) return;
    int w = 0, h = 0;
    if (SDL_QueryTexture(t, nullptr, nullptr, &w, &h) == 0)
        textureBytes_ -= std::min(textureBytes_, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    SDL_DestroyTexture(t);
}

// A failed upload is remembered as null so it is neither retried nor drawn.
void SdlRenderer::keep(const Texture& tex, SDL_Texture* t) {
    std::weak_ptr<const Texture> owner = tex.weak_from_this();
    const bool owned = !owner.expired();
    textures_.emplace(tex.id, Held{t, std::move(owner), owned});
    if (t && Engine::exists()) Engine::get().textures().markUploaded(tex);
}

SDL_Texture* SdlRenderer::upload(const Texture& tex) {
    // One begun in bands: the rest now.
    for (Banded& b : banded_) {
        if (b.tex.get() != &tex) continue;
        uploadBands(b, Clock::time_point::max());
        return textureFor(tex);
    }
    SDL_Texture* t = create(tex);
    if (t) {
        const auto began = Clock::now();
        SDL_UpdateTexture(t, nullptr, tex.rgba.data(), tex.pixelWidth() * 4);
        measure(tex.rgba.size(), began);
    }
    keep(tex, t);
    return t;
}

// A slower upload is believed at once, a faster one a quarter: one band that happened to
// go quickly does not size the next for a speed the device seldom has. Uploads smaller than
// the smallest band are mostly the call's own cost and tell nothing of the speed.
void SdlRenderer::measure(std::size_t bytes, Clock::time_point began) {
    const double took = std::chrono::duration<double>(Clock::now() - began).count();
    if (took < kClockSeconds || bytes < kMinBandBytes) return;
    const double speed = static_cast<double>(bytes) / took;
    uploadBytesPerSecond_ = uploadBytesPerSecond_ <= 0 || speed < uploadBytesPerSecond_
                                ? speed
                                : uploadBytesPerSecond_ + 0.25 * (speed - uploadBytesPerSecond_);
}

int SdlRenderer::bandRows(int w, double left) const {
    const double pitch = static_cast<double>(w) * 4;
    double bytes = static_cast<double>(kBandBytes);
    if (uploadBytesPerSecond_ > 0)
        bytes = std::clamp(uploadBytesPerSecond_ * std::max(0.0, left) / 2, static_cast<double>(kMinBandBytes),
                           static_cast<double>(kMaxBandBytes));
    return std::max(1, static_cast<int>(bytes / pitch));
}

bool SdlRenderer::fitsWhole(std::size_t bytes, double left) const {
    return uploadBytesPerSecond_ <= 0 || static_cast<double>(bytes) <= uploadBytesPerSecond_ * left;
}

SdlRenderer::Banded* SdlRenderer::bandedFor(const std::shared_ptr<const Texture>& tex) {
    for (Banded& b : banded_)
        if (b.tex == tex) return &b;
    SDL_Texture* t = create(*tex);
    if (!t) {
        keep(*tex, nullptr);
        return nullptr;
    }
    banded_.push_back({tex, t, 0});
    return &banded_.back();
}

bool SdlRenderer::uploadBands(Banded& b, Clock::time_point end) {
    const Texture& tex = *b.tex;
    const int w = tex.pixelWidth(), h = tex.pixelHeight();
    const int pitch = w * 4;
    Clock::time_point now = Clock::now();
    do {
        const double left = end == Clock::time_point::max() ? 1.0 : std::chrono::duration<double>(end - now).count();
        const SDL_Rect rect{0, b.rows, w, std::min(bandRows(w, left), h - b.rows)};
        SDL_UpdateTexture(b.sdl, &rect, tex.rgba.data() + static_cast<std::size_t>(b.rows) * pitch, pitch);
        measure(static_cast<std::size_t>(rect.h) * pitch, now);
        b.rows += rect.h;
        now = Clock::now();
    } while (b.rows < h && now < end);
    if (b.rows < h) return false;
    std::shared_ptr<const Texture> owner = std::move(b.tex);
    SDL_Texture* t = b.sdl;
    banded_.erase(banded_.begin() + (&b - banded_.data()));
    keep(*owner, t);
    return true;
}

// Banded uploads of pictures nobody else holds any more.
void SdlRenderer::dropBandedGone() {
    for (std::size_t i = banded_.size(); i-- > 0;) {
        if (banded_[i].tex.use_count() > 1) continue;
        destroy(banded_[i].sdl);
        banded_.erase(banded_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Pictures whose last holder let go: their GPU copies go too.
void SdlRenderer::releaseGone() {
    dropBandedGone();
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owned && it->second.owner.expired()) {
            destroy(it->second.sdl);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::uploadAhead(TextureCache& cache, double seconds, bool prefetched) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    dropBandedGone();
    const std::size_t budget = cache.options().budgetBytes;
    do {
        // Those begun first, then the next decoded; small ones whole where they fit.
        if (banded_.empty()) {
            // Pictures asked for ahead only within what the budget leaves of the copies held.
            const std::size_t room = !prefetched ? 0
                                     : budget == 0 ? SIZE_MAX
                                                   : budget - std::min(budget, textureBytes_);
            std::shared_ptr<Texture> t = cache.nextToUpload(room);
            if (!t) break;
            if (textures_.count(t->id) != 0) continue;
            if (t->pixelWidth() * t->pixelHeight() <= TextureCache::kSmallPixels &&
                fitsWhole(t->rgba.size(), std::chrono::duration<double>(end - Clock::now()).count())) {
                upload(*t);
                continue;
            }
            if (!bandedFor(t)) continue;
        }
        uploadBands(banded_.front(), end);
    } while (Clock::now() < end);
}

bool SdlRenderer::isBanded(const Texture& tex) const {
    return std::any_of(banded_.begin(), banded_.end(), [&](const Banded& b) { return b.tex.get() == &tex; });
}

bool SdlRenderer::uploadFor(const DrawList& list, double seconds) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool ready = true, began = false;
    for (const DrawQuad& q : list.quads) {
        const Texture& tex = *q.texture;
        if (textures_.count(tex.id) != 0) continue;
        if (q.v[0].a == 0 && q.v[1].a == 0 && q.v[2].a == 0 && q.v[3].a == 0) continue;  // not drawn
        // Only a picture decoded again after its copy was lost is drawn while pending.
        if (tex.pending) {
            ready = false;
            continue;
        }
        std::shared_ptr<const Texture> owner = tex.weak_from_this().lock();
        if (!owner) continue;
        const Clock::time_point now = Clock::now();
        if ((began || seconds <= 0) && now >= end) {
            ready = false;
            continue;
        }
        began = true;
        // Small pictures whole where they fit, else in bands like the large ones.
        if (tex.pixelWidth() * tex.pixelHeight() <= TextureCache::kSmallPixels && !isBanded(tex) &&
            fitsWhole(tex.rgba.size(), std::chrono::duration<double>(end - now).count())) {
            upload(tex);
            continue;
        }
        Banded* b = bandedFor(owner);
        if (b && !uploadBands(*b, end)) ready = false;
    }
    return ready;
}

void SdlRenderer::warmUp() {
    // A clear pixel of the pictures' format drawn in both blend modes, and the veil.
    SDL_Texture* t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (!t) return;
    const Uint8 clear[4] = {0, 0, 0, 0};
    SDL_UpdateTexture(t, nullptr, clear, 4);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    const SDL_Color none{255, 255, 255, 0};
    const SDL_Vertex v[3] = {{{0, 0}, none, {0, 0}}, {{1, 0}, none, {1, 0}}, {{0, 1}, none, {0, 1}}};
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    for (SDL_BlendMode mode : {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD}) {
        SDL_SetTextureBlendMode(t, mode);
        SDL_RenderGeometry(sdl_, t, v, 3, nullptr, 0);
    }
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
    SDL_RenderFillRect(sdl_, nullptr);
    SDL_RenderFlush(sdl_);
    SDL_DestroyTexture(t);
}

void SdlRenderer::flushBatch(SDL_Texture* tex, Blend blend) {
    if (!verts_.empty() && tex) {
        // The blend mode is taken when the call is queued, so switching it per batch is safe.
        SDL_SetTextureBlendMode(tex, blend == Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(sdl_, tex, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
    }
    verts_.clear();
    indices_.clear();
}

// Corners in order bottom-left, bottom-right, top-right, top-left of the picture.
void SdlRenderer::addQuad(const SDL_Vertex (&c)[4]) {
    constexpr float kTile = 32.0f;  // edges up to four times this are drawn whole
    int nx = 1, ny = 1;
    if (software_) {
        auto tiles = [&](const SDL_FPoint& a, const SDL_FPoint& b) {
            float len = std::hypot(b.x - a.x, b.y - a.y);
            return len <= 4 * kTile ? 1 : std::clamp(static_cast<int>(std::ceil(len / kTile)), 1, 64);
        };
        nx = tiles(c[0].position, c[1].position);
        ny = tiles(c[0].position, c[3].position);
    }
    // The quad is a parallelogram, so bilinear points of it are exact.
    auto at = [&](float s, float t) {
        auto mixf = [&](float a, float b, float cc, float d) {
            return (1 - t) * ((1 - s) * a + s * b) + t * ((1 - s) * d + s * cc);
        };
        SDL_Vertex v = c[0];
        v.position.x = mixf(c[0].position.x, c[1].position.x, c[2].position.x, c[3].position.x);
        v.position.y = mixf(c[0].position.y, c[1].position.y, c[2].position.y, c[3].position.y);
        // On an edge that runs straight across or up, the coordinate the two ends share
        // is taken as it is: SDL truncates positions to whole pixels, and the mix above
        // can land a hair short (767.99994), which cost a tile the window's last column.
        auto keep = [&](const SDL_FPoint& p, const SDL_FPoint& q) {
            if (p.x == q.x) v.position.x = p.x;
            if (p.y == q.y) v.position.y = p.y;
        };
        if (s == 0) keep(c[0].position, c[3].position);
        if (s == 1) keep(c[1].position, c[2].position);
        if (t == 0) keep(c[0].position, c[1].position);
        if (t == 1) keep(c[3].position, c[2].position);
        v.tex_coord.x = mixf(c[0].tex_coord.x, c[1].tex_coord.x, c[2].tex_coord.x, c[3].tex_coord.x);
        v.tex_coord.y = mixf(c[0].tex_coord.y, c[1].tex_coord.y, c[2].tex_coord.y, c[3].tex_coord.y);
        return v;
    };
    const int base = static_cast<int>(verts_.size());
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) verts_.push_back(at(static_cast<float>(i) / nx, static_cast<float>(j) / ny));
    const int row = nx + 1;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const int a = base + j * row + i, b = a + 1, d = a + row, e = d + 1;
            if (!software_) {
                const int idx[6] = {a, b, e, a, e, d};
                indices_.insert(indices_.end(), idx, idx + 6);
                continue;
            }
            // SDL's software path draws two triangles that form a screen-aligned
            // rectangle as a plain copy, which flips a picture turned by a quarter.
            // Four triangles round the middle never look like one.
            const int m = static_cast<int>(verts_.size());
            verts_.push_back(at((i + 0.5f) / nx, (j + 0.5f) / ny));
            const int idx[12] = {a, b, m, b, e, m, e, d, m, d, a, m};
            indices_.insert(indices_.end(), idx, idx + 12);
        }
    }
}

void SdlRenderer::render(const DrawList& list) {
    // Every 30 frames, and at once when the cache has just forgotten pictures.
    const std::uint64_t forgets = Engine::exists() ? Engine::get().textures().forgets() : 0;
    if (++frames_ % 30 == 0 || forgets != forgets_) releaseGone();
    forgets_ = forgets;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(sdl_, &outW, &outH);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);

    if (list.logical.width > 0 && list.logical.height > 0) {
        // Exact fit: each axis stretched on its own; logical y goes up, pixels go down.
        const float sx = static_cast<float>(outW) / list.logical.width;
        const float sy = static_cast<float>(outH) / list.logical.height;
        const float top = list.logical.height;

        SDL_Texture* batchTex = nullptr;
        Blend batchBlend = Blend::Alpha;
        std::uint64_t batchId = 0;
        for (const DrawQuad& q : list.quads) {
            if (q.v[0].a == 0 && q.v[1].a == 0 && q.v[2].a == 0 && q.v[3].a == 0) continue;
            SDL_Texture* tex = textureFor(*q.texture);
            if (!tex) continue;
            if (!verts_.empty() && (q.texture->id != batchId || q.blend != batchBlend)) {
                flushBatch(batchTex, batchBlend);
            }
            batchTex = tex;
            batchBlend = q.blend;
            batchId = q.texture->id;

            SDL_Vertex corner[4];
            bool drawable = true;
            for (int i = 0; i < 4; ++i) {
                const Vertex& v = q.v[i];
                corner[i].position.x = v.x * sx;
                corner[i].position.y = (top - v.y) * sy;
                corner[i].color = SDL_Color{v.r, v.g, v.b, v.a};
                corner[i].tex_coord.x = v.u;
                corner[i].tex_coord.y = v.v;
                drawable = drawable && std::fabs(corner[i].position.x) <= kFarPixels &&
                           std::fabs(corner[i].position.y) <= kFarPixels;
            }
            // SDL turns positions into integers: a node with an absurd transform is not drawn.
            if (!drawable) continue;
            addQuad(corner);
        }
        flushBatch(batchTex, batchBlend);
    }

    if (list.veil > 0) {
        const float veil = list.veil > 1 ? 1.0f : list.veil;
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, static_cast<Uint8>(veil * 255.0f + 0.5f));
        SDL_RenderFillRect(sdl_, nullptr);
    }
    // The software renderer queues commands; run them so the surface holds the frame.
    if (surface_) SDL_RenderFlush(sdl_);
}

bool SdlRenderer::savePng(const std::string& path) {
#ifdef __EMSCRIPTEN__
    // The page keeps no files: no PNG writer in the browser build.
    fw::log("Render: cannot write %s (not in the browser)", path.c_str());
    return false;
#else
    std::string why;
    bool ok = false;
    if (surface_) {
        SDL_RenderFlush(sdl_);
        ok = writePng(path, static_cast<const std::uint8_t*>(surface_->pixels), surface_->w, surface_->h,
                      surface_->pitch, why);
    } else {
        // The window's frame read back from the renderer.
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdl_, &w, &h);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0) * 4);
        if (SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4) != 0) {
            why = SDL_GetError();
        } else {
            ok = writePng(path, pixels.data(), w, h, w * 4, why);
        }
    }
    if (!ok) fw::log("Render: cannot write %s (%s)", path.c_str(), why.c_str());
    return ok;
#endif
}

}  // namespace

std::unique_ptr<Renderer> makeSoftwareRenderer(int w, int h) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        fw::log("Render: cannot make a %dx%d surface (%s)", w, h, SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        fw::log("Render: no software renderer (%s)", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(r, surface, true);
}

bool drawWindowFrame(Engine& engine, Renderer& renderer, DrawList& list, int& heldFrames, const FrameBudget& budget) {
    using Clock = std::chrono::steady_clock;
    constexpr int kMaxHeld = 20;  // then it draws what it has
    // In the browser the frame's time is counted from its start.
    const bool busy = engine.textures().frameSpent() > budget.busy;
    // A shown frame past that already (a scene built in it) leaves its drawing to the next
    // one, once: the screen keeps the last frame a frame longer.
    if (busy && budget.drawWithin <= 0 && heldFrames == 0) {
        ++heldFrames;
        return false;
    }
    const auto start = Clock::now();
    const std::size_t heldBefore = renderer.textureCount();
    if (!busy) renderer.uploadAhead(engine.textures(), budget.ahead, true);
    const double used = std::chrono::duration<double>(Clock::now() - start).count();
    engine.director().buildDrawList(list);
    // A picture not on the GPU yet goes up (a large one in bands) over the frames held back.
    if (!list.missing) list.missing = !renderer.uploadFor(list, busy ? 0.0 : std::max(0.0, budget.shown - used));
    // Only a frame that took pictures in: the next one has nothing left to take in.
    const bool tookIn = renderer.textureCount() != heldBefore || engine.textures().frameDecoded() > 0;
    if (!list.missing && budget.drawWithin > 0 && tookIn && engine.textures().frameSpent() > budget.drawWithin) {
        ++heldFrames;
        return false;
    }
    if (list.missing && heldFrames < kMaxHeld) {
        ++heldFrames;
        return false;
    }
    heldFrames = 0;
    renderer.render(list);
    return true;
}

std::unique_ptr<Renderer> makeWindowRenderer(SDL_Window* window) {
    bool software = false;
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) {
        fw::log("Render: no accelerated renderer (%s), drawing in software", SDL_GetError());
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        software = true;
    }
    if (!r) {
        fw::log("Render: no renderer for the window (%s)", SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(r, nullptr, software);
}

}  // namespace fw
