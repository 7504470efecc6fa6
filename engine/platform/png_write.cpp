// Screenshots as PNG files through libpng's simple writer (png_write_png). libpng
// reports errors by a long jump, so the part that calls it holds nothing with a
// destructor.
#include "engine/platform/png_write.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace fw {
namespace {

// Lives in writePng's frame, outside the jump, so the reason is still readable after encode has
// unwound. The fixed array needs no allocation while an error is being handled.
struct Failure {
    char text[160] = "";
};

// libpng requires that an error handler never return: this one copies the message, cut to 159
// characters, then jumps to the setjmp in encode.
void onError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->text, sizeof failure->text, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// libpng's writer over `file`; false with the reason in `failure`.
bool encode(std::FILE* file, png_bytep* rows, int w, int h, Failure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
    if (!png) {
        std::snprintf(failure.text, sizeof failure.text, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.text, sizeof failure.text, "out of memory");
        return false;
    }
    // The first pass gives 0 and goes on; an error in any call below lands here again with 1, the
    // text already filled in. Neither `png` nor `info` is changed after this point, so both are
    // still valid to destroy.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const std::uint8_t* rgba, int w, int h, int pitch, std::string& why) {
    // `pitch` counts bytes, at four per pixel: a width of 100 needs at least 400.
    if (!rgba || w <= 0 || h <= 0 || pitch < w * 4) {
        why = "no picture";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        why = std::strerror(errno);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        // Padding after a row is stepped over: with a pitch of 416, row 2 starts at byte 832.
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgba) + static_cast<std::size_t>(y) * pitch;
    }
    Failure failure;
    bool ok = encode(file, rows.data(), w, h, failure);
    if (!ok) why = failure.text;
    if (ok && std::ferror(file)) {
        why = std::strerror(errno);
        ok = false;
    }
    // Closing flushes what stdio still buffers, so a full disk may show only here. The file is
    // closed after a failure too, and the earlier reason is kept.
    if (std::fclose(file) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace fw
