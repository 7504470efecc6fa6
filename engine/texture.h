// Pictures: decoded RGBA pixels by file name, shared through one cache.
// A picture that is missing or cannot be decoded is logged once and replaced by
// a visible placeholder, so sprites, sizes and boxes keep working.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class Texture {
public:
    std::string name;                 // file name as the game asked for it
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;   // width*height*4, straight alpha, rows top to bottom
    bool placeholder = false;
    std::uint64_t id = 0;             // unique per texture, for renderer caches
};

class TextureCache {
public:
    explicit TextureCache(std::string assetDir);
    // Never null.
    std::shared_ptr<Texture> get(const std::string& file);
    const std::string& assetDir() const { return dir_; }
    std::string pathOf(const std::string& file) const;

    static constexpr int kPlaceholderSize = 64;

private:
    std::string dir_;
    std::map<std::string, std::shared_ptr<Texture>> cache_;
};

// Decodes a PNG (or other SDL_image format) file; false with `error` set on failure.
bool decodeImage(const std::string& path, Texture& out, std::string& error);

}  // namespace fw
