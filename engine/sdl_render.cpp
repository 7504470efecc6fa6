// Draw lists into pixels through an SDL_Renderer: every quad as two textured
// triangles, consecutive quads of one texture and blend mode in one call.
#include "sdl_render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <unordered_map>
#include <vector>

#include "log.h"
#include "texture.h"

namespace fw {
namespace {

// Turns a DrawList into pixels, either in an off-screen surface or in a window; which one it is
// hangs on surface_ being set. render() clears the target, scales each quad to output pixels,
// gathers quads in verts_ and indices_, and has flushBatch() send them whenever the texture or
// blend mode changes. textureFor() supplies the SDL texture, kept by texture id until the renderer
// is destroyed. A frame is drawn with render() first; savePng() and present() then work on what it
// left, and in a window savePng() has to come before present().
class SdlRenderer : public Renderer {
public:
    // Takes ownership of `renderer` and of `surface` (may be null for a window).
    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* surface) : sdl_(renderer), surface_(surface) {}
    ~SdlRenderer() override {
        // Order matters: textures belong to the renderer and must go before it, and the software
        // renderer draws into the surface, so the surface goes last.
        for (auto& entry : textures_) SDL_DestroyTexture(entry.second);
        SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void render(const DrawList& list) override;
    void present() override {
        // With a surface there is no window to show; the frame is already in memory.
        if (!surface_) SDL_RenderPresent(sdl_);
    }
    bool savePng(const std::string& path) override;

private:
    SDL_Texture* textureFor(const Texture& tex);
    void flushBatch(SDL_Texture* tex, Blend blend);

    SDL_Renderer* sdl_;
    SDL_Surface* surface_;
    // Keyed by Texture::id; a null value marks a picture that got no SDL texture.
    std::unordered_map<std::uint64_t, SDL_Texture*> textures_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
};

SDL_Texture* SdlRenderer::textureFor(const Texture& tex) {
    auto it = textures_.find(tex.id);
    if (it != textures_.end()) return it->second;

    SDL_Texture* t = nullptr;
    // The cast on the first factor carries the whole product in size_t: 30000 x 30000 x 4 is 3.6
    // billion, too much for a 32-bit int.
    const std::size_t bytes = static_cast<std::size_t>(tex.width) * tex.height * 4;
    if (tex.width > 0 && tex.height > 0 && tex.rgba.size() >= bytes) {
        t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, tex.width,
                              tex.height);
        if (t) {
            SDL_UpdateTexture(t, nullptr, tex.rgba.data(), tex.width * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        } else {
            fw::log("Render: cannot upload picture %s (%s)", tex.name.c_str(), SDL_GetError());
        }
    }
    // A failed upload is remembered as null so it is neither retried nor drawn.
    textures_.emplace(tex.id, t);
    return t;
}

// Empties both lists even when nothing is drawn, so the next batch starts its indices at 0. SDL
// copies the vertices when it queues the call, so they can be cleared at once.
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

void SdlRenderer::render(const DrawList& list) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(sdl_, &outW, &outH);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);

    // Guards the divisions below; a list without a logical size still gets the clear and the veil.
    if (list.logical.width > 0 && list.logical.height > 0) {
        // Exact fit: each axis stretched on its own; logical y goes up, pixels go down.
        const float sx = static_cast<float>(outW) / list.logical.width;
        // A 960x640 logical size on a 1920x960 output gives sx = 2 and sy = 1.5.
        const float sy = static_cast<float>(outH) / list.logical.height;
        const float top = list.logical.height;

        SDL_Texture* batchTex = nullptr;
        Blend batchBlend = Blend::Alpha;
        std::uint64_t batchId = 0;
        for (const DrawQuad& q : list.quads) {
            // Invisible quads are dropped before the texture lookup, so they neither cause an
            // upload nor split a batch.
            if (q.v[0].a == 0 && q.v[1].a == 0 && q.v[2].a == 0 && q.v[3].a == 0) continue;
            SDL_Texture* tex = textureFor(*q.texture);
            if (!tex) continue;
            // Flushes before this quad joins, while batchTex and batchBlend still describe the
            // gathered ones. Quads are never reordered to make longer batches, since later ones
            // must cover earlier ones.
            if (!verts_.empty() && (q.texture->id != batchId || q.blend != batchBlend)) {
                flushBatch(batchTex, batchBlend);
            }
            batchTex = tex;
            batchBlend = q.blend;
            batchId = q.texture->id;

            const int base = static_cast<int>(verts_.size());
            for (const Vertex& v : q.v) {
                SDL_Vertex sv;
                sv.position.x = v.x * sx;
                // With a logical height of 640 and sy = 2, y = 600 lands at pixel row 80.
                sv.position.y = (top - v.y) * sy;
                sv.color = SDL_Color{v.r, v.g, v.b, v.a};
                sv.tex_coord.x = v.u;
                sv.tex_coord.y = v.v;
                verts_.push_back(sv);
            }
            // Two triangles sharing the diagonal from corner 0 to corner 2; the second quad of a
            // batch has base 4 and gives 4 5 6, 4 6 7.
            const int idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            indices_.insert(indices_.end(), idx, idx + 6);
        }
        // The loop flushes only on a change, so the last batch is still waiting here.
        flushBatch(batchTex, batchBlend);
    }

    if (list.veil > 0) {
        // Capped at 1 so the alpha below fits in a Uint8; adding 0.5 rounds, so a veil of 0.5
        // gives 128.
        const float veil = list.veil > 1 ? 1.0f : list.veil;
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, static_cast<Uint8>(veil * 255.0f + 0.5f));
        SDL_RenderFillRect(sdl_, nullptr);
    }
    // The software renderer queues commands; run them so the surface holds the frame.
    if (surface_) SDL_RenderFlush(sdl_);
}

bool SdlRenderer::savePng(const std::string& path) {
    if (surface_) {
        SDL_RenderFlush(sdl_);
        if (IMG_SavePNG(surface_, path.c_str()) != 0) {
            fw::log("Render: cannot write %s (%s)", path.c_str(), IMG_GetError());
            return false;
        }
        return true;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shot) return false;
    // The file is written only if the pixels could be read back.
    bool ok = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0 &&
              IMG_SavePNG(shot, path.c_str()) == 0;
    if (!ok) fw::log("Render: cannot write %s (%s)", path.c_str(), SDL_GetError());
    SDL_FreeSurface(shot);
    return ok;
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
        // No SdlRenderer exists yet to own the surface, so it is freed here.
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(r, surface);
}

std::unique_ptr<Renderer> makeWindowRenderer(SDL_Window* window) {
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) {
        fw::log("Render: no accelerated renderer (%s), drawing in software", SDL_GetError());
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        fw::log("Render: no renderer for the window (%s)", SDL_GetError());
        return nullptr;
    }
    // The null surface selects the window paths in present() and savePng().
    return std::make_unique<SdlRenderer>(r, nullptr);
}

}  // namespace fw
