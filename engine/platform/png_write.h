// Screenshots as PNG files through libpng: 8-bit RGBA, libpng's default compression
// and filters, no chunk beyond IHDR, IDAT and IEND (what SDL_image's writer made of
// the same pixels, byte for byte).
#pragma once

#include <cstdint>
#include <string>

namespace fw {

// Writes `w` x `h` RGBA pixels, rows `pitch` bytes apart from the top one, to `path`.
// False with `why` when it could not be written whole.
bool writePng(const std::string& path, const std::uint8_t* rgba, int w, int h, int pitch, std::string& why);

}  // namespace fw
