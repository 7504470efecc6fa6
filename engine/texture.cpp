// Texture cache: decodes pictures once, hands out placeholders for bad ones.
#include "texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "log.h"

namespace fw {

static std::uint64_t nextTextureId() {
    static std::atomic<std::uint64_t> id{0};
    return ++id;
}

bool decodeImage(const std::string& path, Texture& out, std::string& error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        error = IMG_GetError();
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = SDL_GetError();
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(&out.rgba[static_cast<size_t>(y) * rgba->w * 4],
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

// Magenta and white checks: impossible to mistake for a finished picture.
static void fillPlaceholder(Texture& t) {
    const int n = TextureCache::kPlaceholderSize;
    t.width = t.height = n;
    t.rgba.assign(static_cast<size_t>(n) * n * 4, 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            std::uint8_t* p = &t.rgba[(static_cast<size_t>(y) * n + x) * 4];
            p[0] = 255;
            p[1] = dark ? 0 : 255;
            p[2] = 255;
            p[3] = 255;
        }
    t.placeholder = true;
}

TextureCache::TextureCache(std::string assetDir) : dir_(std::move(assetDir)) {}

std::string TextureCache::pathOf(const std::string& file) const {
    if (file.empty() || file[0] == '/') return file;
    return dir_.empty() ? file : dir_ + "/" + file;
}

std::shared_ptr<Texture> TextureCache::get(const std::string& file) {
    auto it = cache_.find(file);
    if (it != cache_.end()) return it->second;

    // Decoded pixels are shared by every engine in the process (tests make many).
    static std::mutex mu;
    static std::map<std::string, std::shared_ptr<const Texture>> decoded;
    std::string path = pathOf(file);
    auto tex = std::make_shared<Texture>();
    {
        std::lock_guard<std::mutex> lock(mu);
        auto d = decoded.find(path);
        if (d != decoded.end()) *tex = *d->second;
    }
    if (tex->width == 0) {
        std::string error;
        if (file.empty()) error = "empty file name";
        if (!file.empty() && decodeImage(path, *tex, error)) {
            std::lock_guard<std::mutex> lock(mu);
            decoded[path] = std::make_shared<const Texture>(*tex);
        } else {
            fw::log("Texture: cannot load '%s': %s", file.c_str(), error.c_str());
            fillPlaceholder(*tex);
        }
    }
    tex->name = file;
    tex->id = nextTextureId();
    cache_[file] = tex;
    return tex;
}

}  // namespace fw
