// PNG files in the tests, without SDL_image: read back through libpng's simplified
// reader into an RGBA32 surface, written through the engine's own shot writer.
#pragma once

#include <SDL.h>
#include <png.h>

#include <string>

#include "engine/platform/png_write.h"

namespace fwtest {

// A PNG file as an RGBA32 surface (free it with SDL_FreeSurface); null, with the
// reason in SDL_GetError(), when it cannot be read.
inline SDL_Surface* loadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        SDL_SetError("%s: %s", path.c_str(), image.message);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width), static_cast<int>(image.height),
                                                    32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        png_image_free(&image);
        return nullptr;
    }
    if (!png_image_finish_read(&image, nullptr, s->pixels, s->pitch, nullptr)) {
        SDL_SetError("%s: %s", path.c_str(), image.message);
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

// Writes a surface of any format as an RGBA PNG; false when it could not.
inline bool savePng(SDL_Surface* s, const std::string& path) {
    SDL_Surface* rgba = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (!rgba) return false;
    std::string why;
    const bool ok =
        fw::writePng(path, static_cast<const std::uint8_t*>(rgba->pixels), rgba->w, rgba->h, rgba->pitch, why);
    SDL_FreeSurface(rgba);
    return ok;
}

}  // namespace fwtest
