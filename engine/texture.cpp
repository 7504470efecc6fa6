// Texture cache: sizes from file headers, pixels decoded ahead of drawing by a
// small pool of worker threads (or in main-thread slices), placeholders for bad
// files. Only the main thread touches Texture objects; workers fill Jobs.
#include "texture.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "log.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifndef FW_DECODE_THREADS
#define FW_DECODE_THREADS 1
#endif

namespace fw {

static std::uint64_t nextTextureId() {
    static std::atomic<std::uint64_t> id{0};
    return ++id;
}

static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// No PNG the game could draw comes near this; a larger file is not read at all.
static constexpr long kMaxFileBytes = 64L << 20;

static std::string sizeError(long w, long h) {
    return "a picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels (at least 1 and at most " +
           std::to_string(TextureCache::kMaxSide) + " a side)";
}

// The whole file, or false with `error` set.
static bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "Couldn't open " + path;
        return false;
    }
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long n = ok ? std::ftell(f) : -1;
    ok = ok && n >= 0 && n <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(n));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok) error = n > kMaxFileBytes ? "a file larger than 64 MiB" : "Couldn't read " + path;
    return ok;
}

// No allocation of the PNG reader may pass what the largest picture needs (16-bit
// RGBA at 4096 a side, twice over), so a file that inflates without end fails
// instead of eating the memory.
static constexpr std::size_t kMaxDecodeBytes = std::size_t(4096) * 4096 * 8 * 2;
// Bytes fed to the reader at a time when a decode may stop: what they inflate to
// is decoded before it looks at the clock again.
static constexpr std::size_t kFeedBytes = 512;

// The file's bytes checked before any reader sees them: a PNG signature, and every
// chunk ending inside the file.
static bool checkChunks(const std::vector<unsigned char>& bytes, std::string& error) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kPngSignature, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    for (std::size_t at = 8;;) {
        if (bytes.size() - at < 12) {
            error = "a damaged PNG (cut short before its end)";
            return false;
        }
        const unsigned char* c = bytes.data() + at;
        const std::size_t length = (std::size_t(c[0]) << 24) | (std::size_t(c[1]) << 16) | (std::size_t(c[2]) << 8) | c[3];
        if (length > bytes.size() - at - 12) {
            error = "a damaged PNG (a chunk runs past the end of the file)";
            return false;
        }
        if (std::memcmp(c + 4, "IEND", 4) == 0) return true;
        at += 12 + length;
    }
}

// A PNG decoded as its bytes are fed to libpng's push reader, so that a decode can
// stop between any two pieces and go on later. Every picture comes out as 8-bit
// RGBA, straight alpha: palettes, grey and transparent colours expanded, 16-bit
// samples cut to their high byte, no gamma applied.
class PngDecode {
public:
    enum Result { More, Done, Failed };

    explicit PngDecode(const std::string& path) {
        if (readFile(path, bytes_, error_)) begin();
        else failed_ = true;
    }
    explicit PngDecode(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) { begin(); }
    ~PngDecode() {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    PngDecode(const PngDecode&) = delete;
    PngDecode& operator=(const PngDecode&) = delete;

    // Feeds the file until its pixels are all there, or (with `timed`) until `until`.
    Result run(bool timed, std::chrono::steady_clock::time_point until);

    int width() const { return width_; }
    int height() const { return height_; }
    std::vector<std::uint8_t>& pixels() { return rgba_; }
    const std::string& error() const { return error_; }

private:
    void begin() {
        if (!checkChunks(bytes_, error_)) {
            failed_ = true;
            return;
        }
        png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, this, onError, onWarning, nullptr, onMalloc, onFree);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_ || !start()) fail();
    }
    // libpng reports errors by longjmp out of these two: nothing between them and
    // the setjmp owns memory.
    bool start() {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_crc_action(png_, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);  // a damaged chunk is a damaged file
        png_set_user_limits(png_, TextureCache::kMaxSide, TextureCache::kMaxSide);
        png_set_progressive_read_fn(png_, this, onInfo, onRow, onEnd);
        return true;
    }
    bool feed(unsigned char* data, std::size_t n) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_process_data(png_, info_, data, n);
        return true;
    }
    void fail() {
        failed_ = true;
        if (error_.empty()) error_ = std::string("a damaged PNG (") + (message_[0] ? message_ : "no memory for the reader") + ")";
    }

    static void onError(png_structp png, png_const_charp message) {
        auto* self = static_cast<PngDecode*>(png_get_error_ptr(png));
        std::snprintf(self->message_, sizeof self->message_, "%s", message);
        png_longjmp(png, 1);
    }
    static void onWarning(png_structp, png_const_charp) {}
    static png_voidp onMalloc(png_structp, png_alloc_size_t n) { return n > kMaxDecodeBytes ? nullptr : std::malloc(n); }
    static void onFree(png_structp, png_voidp p) { std::free(p); }

    static void onInfo(png_structp png, png_infop info) {
        auto* self = static_cast<PngDecode*>(png_get_progressive_ptr(png));
        png_uint_32 w = 0, h = 0;
        int depth = 0, colour = 0;
        png_get_IHDR(png, info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
        if (w == 0 || h == 0 || w > TextureCache::kMaxSide || h > TextureCache::kMaxSide)
            png_error(png, "a size out of bounds");
        png_set_expand(png);  // palettes, grey below 8 bits and transparent colours
        png_set_strip_16(png);
        if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != std::size_t(w) * 4) png_error(png, "an unexpected pixel layout");
        self->width_ = static_cast<int>(w);
        self->height_ = static_cast<int>(h);
        // Rows in order are taken in as they come: the buffer's memory is touched a
        // slice at a time, not all at once here. Interlaced passes need all of it.
        self->rgba_.clear();
        self->rgba_.reserve(std::size_t(w) * h * 4);
        if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) self->rgba_.resize(std::size_t(w) * h * 4);
    }
    static void onRow(png_structp png, png_bytep row, png_uint_32 y, int) {
        auto* self = static_cast<PngDecode*>(png_get_progressive_ptr(png));
        if (!row || y >= static_cast<png_uint_32>(self->height_)) return;
        const std::size_t stride = std::size_t(self->width_) * 4;
        if (self->rgba_.size() < (y + 1) * stride) self->rgba_.resize((y + 1) * stride);
        png_progressive_combine_row(png, self->rgba_.data() + y * stride, row);
    }
    static void onEnd(png_structp png, png_infop) { static_cast<PngDecode*>(png_get_progressive_ptr(png))->ended_ = true; }

    std::vector<unsigned char> bytes_;
    std::size_t at_ = 0;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> rgba_;
    bool ended_ = false, failed_ = false;
    std::string error_;
    char message_[160] = {0};
};

PngDecode::Result PngDecode::run(bool timed, std::chrono::steady_clock::time_point until) {
    while (!failed_ && !ended_) {
        if (at_ == bytes_.size()) {
            error_ = "a damaged PNG (its pixels end early)";
            failed_ = true;
            break;
        }
        const std::size_t n = timed ? std::min(kFeedBytes, bytes_.size() - at_) : bytes_.size() - at_;
        if (!feed(bytes_.data() + at_, n)) {
            fail();
            break;
        }
        at_ += n;
        if (!ended_ && timed && std::chrono::steady_clock::now() >= until) return More;
    }
    if (failed_) return Failed;
    if (rgba_.size() != std::size_t(width_) * height_ * 4) {
        error_ = "a damaged PNG (no pixels)";
        failed_ = true;
        return Failed;
    }
    return Done;
}

#if !FW_DECODE_THREADS
// Two small pictures (RGBA, and a palette with transparency, every row filter), decoded
// once as the first cache is made, behind the page's loader: the browser compiles the
// decoder's code as it first runs it, which would otherwise land in the first frame.
static void warmUpDecoder() {
    static const char kRgba[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x60\x00\x00\x00\x05\x08\x06\x00\x00\x00\xba\xa1\xe9"
    "\xd1\x00\x00\x02\x22\x49\x44\x41\x54\x78\xda\x63\xa8\x64\xe7\x13\x95\x51\xd6\x32\xb4\xb0\x77\xf3\x0d\x89\x4e\xca\x2c\x28\xaf\x6b"
    "\xed\x99\x3c\x6b\xe1\x8a\xf5\xdb\xf6\x1e\x39\x7d\xe9\xe6\x83\xe7\xef\xbe\x32\x3a\xf1\x8b\xc9\xaa\x68\x1b\x59\x3a\xb8\xfb\x85\xc6"
    "\x24\x67\x15\x56\xd4\xb7\xf5\x4e\x99\xbd\x68\xe5\x86\xed\xfb\x8e\x9e\xb9\x7c\xeb\xe1\x8b\xf7\xdf\x98\x38\xf7\x8a\xcb\xa9\xea\x18"
    "\x5b\x39\x7a\xf8\x87\xc5\xa6\x64\x17\x55\x36\xb4\xf7\x4d\x9d\xb3\x78\xd5\xc6\x1d\xfb\x8f\x9d\xbd\x72\xfb\xd1\xcb\x0f\xdf\x99\xb9"
    "\x04\x3f\xc9\xab\xe9\x9a\x58\x3b\x79\x06\x84\xc7\xa5\xe6\x14\x57\x35\x76\xf4\x4f\x9b\xbb\x64\xf5\xa6\x9d\x07\x8e\x9f\xbb\x7a\xe7"
    "\xf1\xab\x8f\x3f\x58\xb8\x85\x24\x15\xd5\xf5\x4c\x6d\x9c\xbd\x02\x23\xe2\xd3\x72\x4b\xaa\x9b\x3a\x27\x4c\x9f\xb7\x74\xcd\xe6\x5d"
    "\x07\x4f\x9c\xbf\x76\xf7\xc9\xeb\x4f\x3f\x59\x79\x84\xa5\x14\xd9\xf4\xcd\x6c\x5d\xbc\x83\x22\x13\xd2\xf3\x4a\x6b\x9a\xbb\x26\xce"
    "\x98\xbf\x6c\xed\x96\xdd\x87\x4e\x5e\xb8\x7e\xef\xe9\x9b\xcf\xbf\xd8\x78\x45\xa4\x95\x34\x3f\x98\xdb\xb9\xfa\x04\x47\x25\x66\xe4"
    "\x97\xd5\xb6\x74\x4f\x9a\xb9\x60\xf9\xba\xad\x7b\x0e\x9f\xba\x78\xe3\xfe\xb3\xb7\x5f\x18\xa0\x5e\x6f\xc1\xe7\x75\x0e\xa8\xd7\xcb"
    "\xf1\x79\x5d\x00\xea\xf5\x24\x7c\x5e\x97\x80\x7a\xfd\x03\x8a\xd7\x19\x3f\x83\xdc\x69\x40\xc0\x9d\xa7\x09\x46\x11\xd0\x9d\xbe\x04"
    "\xa3\x08\xe8\xce\x32\x82\x51\x04\x74\xa7\x2f\xc1\x28\x52\x50\xd7\x3b\x4e\x30\x8a\x34\xf4\xcd\xd8\x09\x46\x11\xd0\xeb\x0a\x04\xa3"
    "\x08\xe8\xf5\x40\x82\x51\x04\xf4\xba\x28\xc1\x28\x02\x7a\x7d\x16\x8a\xd7\x99\xf8\x41\xee\x24\x94\x94\x3a\x09\x46\x11\xd0\x9d\x9f"
    "\x08\x46\x11\xd0\x9d\xc7\x08\x46\x11\xd0\x9d\xb7\x08\x46\x11\x30\x29\x9d\x22\x18\x45\xc0\x5c\xf4\x98\x60\x14\x01\xbd\xee\x42\x30"
    "\x8a\x80\x5e\xdf\x4d\x30\x8a\x80\x5e\x37\x24\x18\x45\x40\xaf\x0b\xa1\x78\x9d\xd9\x95\x88\xdc\xae\xf1\x97\x88\xdc\x6e\x90\x4f\x44"
    "\x6e\xb7\x68\x21\x22\xb7\x3b\xdc\x27\x22\xb7\x7b\xcc\x22\x22\xb7\x07\x5c\x27\x18\x45\x40\xaf\x1f\x25\x18\x45\x40\xaf\x6f\x26\x18"
    "\x45\x40\xaf\x5f\x20\x18\x45\x40\xaf\x97\xa1\x78\x9d\x65\x0d\x11\xb9\xdd\x94\x8f\x88\xdc\x6e\xdb\x4f\x44\x6e\x77\x0d\x26\x22\xb7"
    "\xfb\x2e\x27\x22\xb7\x87\x9a\x12\x91\xdb\x63\x73\x08\x46\x11\xd0\xeb\x1d\x04\xa3\x08\xe8\xf5\x89\x04\xa3\x08\xe8\x75\x7b\x82\x51"
    "\x04\xf4\xba\x02\x8a\xd7\x01\xae\x7e\xb0\xac\xc0\x85\x4a\x05\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    static const char kPalette[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x01\x2c\x00\x00\x00\x05\x08\x03\x00\x00\x00\xc8\x77\x21"
    "\x0d\x00\x00\x00\x30\x50\x4c\x54\x45\x00\x25\x4a\x6f\x94\xb9\xde\x03\x28\x4d\x72\x97\xbc\xe1\x06\x2b\x50\x75\x9a\xbf\xe4\x09\x2e"
    "\x53\x78\x9d\xc2\xe7\x0c\x31\x56\x7b\xa0\xc5\xea\x0f\x34\x59\x7e\xa3\xc8\xed\x12\x37\x5c\x81\xa6\xcb\x76\x3a\xe9\xe8\x00\x00\x00"
    "\x08\x74\x52\x4e\x53\x00\x20\x40\x60\x80\xa0\xc0\xe0\xb1\xe1\xc8\x71\x00\x00\x00\x43\x49\x44\x41\x54\x78\xda\xed\xd2\xd7\x09\x00"
    "\x20\x10\x04\x51\x73\x0e\xfd\x77\x2b\xd3\xc1\xe1\xa7\xde\x2b\x60\x60\x61\x8d\x81\x47\x42\xc5\xc0\x86\x43\x44\x41\xc7\x82\x45\x40"
    "\x46\xc3\xc4\xcb\x3d\xfb\xe5\xea\xcb\x9e\xd3\xef\xc8\x7b\x5e\xbf\x23\xef\x05\xfd\x8e\xbc\x77\x00\x56\x34\x2b\x71\x74\xd8\x33\x26"
    "\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    for (const auto& png : {std::string(kRgba, sizeof kRgba - 1), std::string(kPalette, sizeof kPalette - 1)}) {
        PngDecode d(std::vector<unsigned char>(png.begin(), png.end()));
        if (d.run(false, {}) != PngDecode::Done) fw::log("Texture: the decoder's warm-up failed (%s)", d.error().c_str());
    }
}
#endif

bool decodeImage(const std::string& path, Texture& out, std::string& error) {
    PngDecode png(path);
    if (png.run(false, {}) != PngDecode::Done) {
        error = png.error();
        return false;
    }
    out.width = png.width();
    out.height = png.height();
    out.rgba = std::move(png.pixels());
    return true;
}

// Magenta and white checks of w x h pixels: impossible to mistake for a finished picture.
static void fillPlaceholder(Texture& t, int w = TextureCache::kPlaceholderSize,
                            int h = TextureCache::kPlaceholderSize) {
    t.width = w;
    t.height = h;
    t.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            t.rgba[(static_cast<size_t>(y) * w + x) * 4 + 1] = dark ? 0 : 255;
        }
    t.placeholder = true;
    t.pending = false;
}

// Reads a PNG's size from its header: false with `error` set when the file is
// not a PNG or its size is out of bounds.
static bool readPngSize(const std::string& path, int& w, int& h, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "Couldn't open " + path;
        return false;
    }
    unsigned char head[24] = {0};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n < 8 || std::memcmp(head, kPngSignature, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    if (n < 24 || std::memcmp(head + 12, "IHDR", 4) != 0) {
        error = "the PNG header is cut short or damaged";
        return false;
    }
    auto be32 = [](const unsigned char* p) {
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    };
    const std::uint32_t pw = be32(head + 16), ph = be32(head + 20);
    if (pw == 0 || ph == 0 || pw > TextureCache::kMaxSide || ph > TextureCache::kMaxSide) {
        error = sizeError(static_cast<long>(pw), static_cast<long>(ph));
        return false;
    }
    w = static_cast<int>(pw);
    h = static_cast<int>(ph);
    return true;
}

// ---------------------------------------------------------------- decode jobs

struct TextureCache::Job {
    enum State { Queued, Running, Done, Dropped };
    Job(std::string p, std::size_t px) : path(std::move(p)), pixels(px) {}
    const std::string path;
    const std::size_t pixels;  // from the header, for the slices' estimate
    std::atomic<int> state{Queued};
    // Written by whoever runs the job, read by the main thread once state is Done.
    Texture result;
    bool ok = false;
    std::string error;

    // Begun and stopped part way (main-thread slices only): goes on from there.
    std::unique_ptr<PngDecode> decode;

    // Claims a queued job; false when someone else has it or it was dropped.
    bool claim() {
        int expected = Queued;
        return state.compare_exchange_strong(expected, Running);
    }
    // Decodes until done, or with `timed` until `until`; true when done.
    bool run(bool timed = false, std::chrono::steady_clock::time_point until = {}) {
        if (!decode) decode = std::make_unique<PngDecode>(path);
        const PngDecode::Result r = decode->run(timed, until);
        if (r == PngDecode::More) return false;
        ok = r == PngDecode::Done;
        if (ok) {
            result.width = decode->width();
            result.height = decode->height();
            result.rgba = std::move(decode->pixels());
        } else {
            error = decode->error();
        }
        decode.reset();
        return true;
    }
};

// Worker threads taking jobs in order: first those asked for now, then those asked
// for ahead, one of these at a time (so that they neither hold the workers nor the
// memory of several decodes at once). With no threads the queues are run by the
// main thread from pump(), wait() and settle().
class TextureCache::Pool {
public:
    explicit Pool(int threads) : wanted_(threads) {}
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : workers_) t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    int threads() const { return wanted_; }

    // A job asked for ahead goes in the later queue; one asked for again goes in the
    // first as well (whoever claims it first runs it).
    void push(const std::shared_ptr<Job>& job, bool later) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            (later ? later_ : queue_).push_back(job);
            // Threads start with the first job: an engine that never loads a picture makes none.
            while (static_cast<int>(workers_.size()) < wanted_) workers_.emplace_back([this] { work(); });
        }
        work_.notify_one();
    }

    // Main thread without workers: goes on with the oldest job asked for, or else the
    // oldest asked for ahead, for at most about `seconds`; false when there is none.
    // One stopped part way is the first taken next time.
    bool runFor(double seconds) {
        bool later = false;
        std::shared_ptr<Job> job = take(false, later);
        if (!job) return false;
        if (runTimed(*job, seconds, later)) return true;
        std::lock_guard<std::mutex> lock(mu_);
        (later ? later_ : queue_).push_front(std::move(job));
        return true;
    }

    // Until the job is no longer queued or running; a queued one is run here.
    void waitFor(Job& job) {
        if (job.claim()) {
            finishJob(job, false);
            return;
        }
        std::unique_lock<std::mutex> lock(mu_);
        done_.wait(lock, [&] { return settled(job); });
    }
    // The same for at most `seconds`, running a queued job here only when `runHere`
    // (without workers for at most `seconds` too, else whole).
    void waitFor(Job& job, double seconds, bool runHere) {
        if (runHere && job.claim()) {
            if (wanted_ > 0) finishJob(job, false);
            else runTimed(job, seconds, false);
            return;
        }
        std::unique_lock<std::mutex> lock(mu_);
        done_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return settled(job); });
    }

private:
    static bool settled(const Job& job) { return job.state.load() == Job::Done || job.state.load() == Job::Dropped; }
    // The oldest job still queued (dropped ones are skipped), or null. A job asked for
    // ahead is taken when none of them runs.
    std::shared_ptr<Job> take(bool block, bool& later) {
        std::unique_lock<std::mutex> lock(mu_);
        for (;;) {
            while (!queue_.empty()) {
                std::shared_ptr<Job> job = std::move(queue_.front());
                queue_.pop_front();
                if (job->claim()) {
                    later = false;
                    return job;
                }
            }
            if (!laterRunning_) {
                while (!later_.empty()) {
                    std::shared_ptr<Job> job = std::move(later_.front());
                    later_.pop_front();
                    if (!job->claim()) continue;
                    later = laterRunning_ = true;
                    return job;
                }
            }
            if (!block || stop_) return nullptr;
            work_.wait(lock);
        }
    }
    // A claimed job decoded for at most `seconds`: true when done, else queued again
    // (still in, or for the caller to put back in, its queue).
    bool runTimed(Job& job, double seconds, bool later) {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        if (job.run(true, until)) {
            complete(job, later);
            return true;
        }
        std::lock_guard<std::mutex> lock(mu_);
        job.state.store(Job::Queued);
        if (later) laterRunning_ = false;
        return false;
    }
    void finishJob(Job& job, bool later) {
        job.run();
        complete(job, later);
    }
    void complete(Job& job, bool later) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            job.state.store(Job::Done);
            if (later) laterRunning_ = false;
        }
        done_.notify_all();
        if (later) work_.notify_one();
    }
    void work() {
        bool later = false;
        while (std::shared_ptr<Job> job = take(true, later)) finishJob(*job, later);
    }

    const int wanted_;
    std::mutex mu_;
    std::condition_variable work_, done_;
    std::deque<std::shared_ptr<Job>> queue_, later_;
    bool laterRunning_ = false;
    std::vector<std::thread> workers_;
    bool stop_ = false;
};

static int workerCount(int asked) {
#if FW_DECODE_THREADS
    if (asked != DecodeOptions::kAuto) return std::clamp(asked, 0, 16);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 4);
#else
    (void)asked;
    return 0;
#endif
}

// ---------------------------------------------------------------- the cache

TextureCache::TextureCache(std::string assetDir, DecodeOptions options)
    : dir_(std::move(assetDir)), options_(options), waitLeft_(options.waitSeconds) {
    static std::once_flag init;
    std::call_once(init, [] {
#ifdef __GLIBC__
        // Pixel buffers come straight from the system and go back to it when freed.
        // By default glibc raises this threshold after the first such free, and the
        // pictures of scenes long gone then stay in the heap. Setting it fixes the
        // trim threshold too: raised, so that a frame's passing buffers (a driver's)
        // are not handed back and faulted in again every frame.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 4 << 20);
#endif
#if !FW_DECODE_THREADS
        warmUpDecoder();
#endif
    });
    pool_ = std::make_unique<Pool>(workerCount(options_.threads));
}

TextureCache::~TextureCache() {
    for (Pending& p : pending_) {
        int expected = Job::Queued;
        p.job->state.compare_exchange_strong(expected, Job::Dropped);
    }
    pool_.reset();  // joins the workers; a running job finishes into its own Job
}

int TextureCache::threads() const { return pool_->threads(); }

std::string TextureCache::pathOf(const std::string& file) const {
    if (file.empty() || file[0] == '/') return file;
    return dir_.empty() ? file : dir_ + "/" + file;
}

std::shared_ptr<Texture> TextureCache::get(const std::string& file) {
    if (askHook_) askHook_(file);
    auto it = cache_.find(file);
    if (it == cache_.end()) {
        ++counts_.onDemand;
        return load(file, false);
    }
    Texture& t = *it->second;
    if (t.ahead) {
        // First asked for now: from here on it is like any other picture.
        t.ahead = false;
        t.askOrder = ++asks_;
        ++(t.pending ? counts_.aheadPending : counts_.ahead);
        if (auto f = unlogged_.find(file); f != unlogged_.end()) {
            const Unlogged u = f->second;
            unlogged_.erase(f);
            fail(t, u.error, u.now);
        } else if (t.pending) {
            const std::size_t i = indexOf(t);
            if (i < pending_.size()) pool_->push(pending_[i].job, false);
        }
    }
    return it->second;
}

void TextureCache::prefetch(const std::vector<std::string>& files) {
    std::vector<std::shared_ptr<Texture>> earlier;
    earlier.swap(prefetched_);
    // Held by someone besides the cache and the earlier set: kept whatever comes.
    auto needed = [&](const std::shared_ptr<Texture>& t) {
        const bool inEarlier = std::find(earlier.begin(), earlier.end(), t) != earlier.end();
        return t.use_count() > 1 + (inEarlier ? 1 : 0);  // the cache's own, and perhaps `earlier`'s
    };
    auto bytesOf = [](int w, int h) { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4; };
    std::size_t bytes = 0;
    for (const auto& entry : cache_)
        if (needed(entry.second)) bytes += bytesOf(entry.second->width, entry.second->height);
    // In the order given, as far as the limit goes.
    for (const std::string& file : files) {
        if (file.empty()) continue;
        auto it = cache_.find(file);
        if (it != cache_.end() && std::find(prefetched_.begin(), prefetched_.end(), it->second) != prefetched_.end())
            continue;  // named twice
        if (it != cache_.end() && needed(it->second)) {
            prefetched_.push_back(it->second);
            continue;
        }
        int w = 0, h = 0;
        std::string error;
        if (it != cache_.end()) w = it->second->width, h = it->second->height;
        else if (!readPngSize(pathOf(file), w, h, error)) w = h = kPlaceholderSize;
        if (options_.aheadBytes > 0 && bytes + bytesOf(w, h) > options_.aheadBytes) continue;
        bytes += bytesOf(w, h);
        prefetched_.push_back(it != cache_.end() ? it->second : load(file, true));
    }
    // The earlier set's pictures that nobody else holds go now, with any others
    // let go of since the last trim (an action that outlived its scene by a frame).
    earlier.clear();
    trim();
}

std::shared_ptr<Texture> TextureCache::load(const std::string& file, bool ahead) {
    auto tex = std::make_shared<Texture>();
    tex->name = file;
    tex->id = nextTextureId();
    tex->ahead = ahead;
    if (!ahead) tex->askOrder = ++asks_;
    cache_[file] = tex;
    if (auto f = failed_.find(file); f != failed_.end()) {
        fillPlaceholder(*tex, f->second.first, f->second.second);
        return tex;
    }

    const std::string path = pathOf(file);
    std::string error;
    int w = 0, h = 0;
    const bool png = file.empty() ? (error = "empty file name", false) : readPngSize(path, w, h, error);
    if (png) {
        tex->width = w;
        tex->height = h;
        tex->pending = true;
        auto job = std::make_shared<Job>(path, static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        pending_.push_back({tex, job});
        pool_->push(job, ahead);
        return tex;
    }
    fillPlaceholder(*tex);
    fail(*tex, error, true);
    return tex;
}

// Logged now (a file that cannot be read, found when it is asked for) or with the
// decodes taken in next; for a picture asked for ahead, once get() asks for it.
void TextureCache::fail(Texture& t, const std::string& error, bool now) {
    if (t.ahead) {
        unlogged_[t.name] = {error, now};
        return;
    }
    const std::string line = "Texture: cannot load '" + t.name + "': " + error;
    if (now) fw::log("%s", line.c_str());
    else toLog_.emplace_back(t.askOrder, line);
    failed_[t.name] = {t.width, t.height};
}

void TextureCache::flushLog() {
    if (toLog_.empty()) return;
    std::stable_sort(toLog_.begin(), toLog_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : toLog_) fw::log("%s", entry.second.c_str());
    toLog_.clear();
}

void TextureCache::collect(Texture& t, Job& job) {
    if (job.ok && job.result.width == t.width && job.result.height == t.height) {
        t.rgba = std::move(job.result.rgba);
        t.pending = false;
        toUpload_.push_back(t.weak_from_this());
        return;
    }
    // The layout already has the header's size: the checks cover that.
    fillPlaceholder(t, t.width, t.height);
    fail(t, job.ok ? "its size changed while it was read" : job.error, false);
}

// Collects pending_[index] if its job is done, and drops the entry then.
void TextureCache::finish(std::size_t index) {
    Pending& p = pending_[index];
    if (p.job->state.load() != Job::Done) return;
    if (auto tex = p.texture.lock()) collect(*tex, *p.job);
    pending_[index] = std::move(pending_.back());
    pending_.pop_back();
}

void TextureCache::beginFrame() {
    framed_ = true;
    frameStart_ = std::chrono::steady_clock::now();
    waitLeft_ = options_.waitSeconds;
}

double TextureCache::frameSpent() const {
    return framed_ ? std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart_).count() : 0;
}

void TextureCache::pump(double spent) {
    if (!framed_) waitLeft_ = options_.waitSeconds;
    if (threads() == 0 && !pending_.empty() && options_.sliceSeconds > 0) {
        using Clock = std::chrono::steady_clock;
        // Decodes stop where the time is up and go on next frame: the slice, or the
        // frame's share less its earlier work when that is more, every other frame;
        // in frames begun with beginFrame(), what is left of the larger of the two.
        const auto start = Clock::now();
        const double slice = options_.sliceSeconds;
        const double budget =
            framed_ ? std::max(slice, options_.aheadFrameSeconds) - std::chrono::duration<double>(start - frameStart_).count()
            : pastSlice_ ? slice
                         : std::max(slice, options_.aheadFrameSeconds - std::max(0.0, spent));
        double used = 0;
        while (used < budget && pool_->runFor(budget - used))
            used = std::chrono::duration<double>(Clock::now() - start).count();
        pastSlice_ = budget > slice && used > slice;
    }
    for (std::size_t i = pending_.size(); i-- > 0;) finish(i);
    flushLog();
}

std::size_t TextureCache::indexOf(const Texture& t) const {
    for (std::size_t i = 0; i < pending_.size(); ++i)
        if (pending_[i].texture.lock().get() == &t) return i;
    return pending_.size();
}

void TextureCache::wait(Texture& t) {
    if (!t.pending) return;
    const std::size_t i = indexOf(t);
    if (i == pending_.size()) return;
    pool_->waitFor(*pending_[i].job);
    finish(i);
    flushLog();
}

bool TextureCache::waitFor(Texture& t, double seconds) {
    if (!t.pending) return true;
    const std::size_t i = indexOf(t);
    if (i == pending_.size()) return !t.pending;
    const bool small = t.width * t.height <= kSmallPixels;
    if (threads() == 0) {
        // Every wait between two pumps draws on one allowance, however many sprites wait.
        if (waitLeft_ <= 0) return false;
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        pool_->waitFor(*pending_[i].job, std::min(seconds, waitLeft_), true);
        waitLeft_ -= std::chrono::duration<double>(Clock::now() - start).count();
    } else {
        pool_->waitFor(*pending_[i].job, seconds, small);
    }
    finish(i);
    flushLog();
    return !t.pending;
}

void TextureCache::settle() {
    // Oldest first: that is the order the workers take them in. Pictures asked for
    // ahead are not waited for; those done are taken in with the rest.
    std::vector<std::shared_ptr<Job>> jobs;
    for (Pending& p : pending_) {
        auto tex = p.texture.lock();
        if (tex && !tex->ahead) jobs.push_back(p.job);
    }
    for (auto& job : jobs) pool_->waitFor(*job);
    for (std::size_t i = pending_.size(); i-- > 0;) finish(i);
    flushLog();
}

void TextureCache::trim() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.use_count() == 1) it = cache_.erase(it);
        else ++it;
    }
    dropGone();
}

void TextureCache::dropGone() {
    ++forgets_;
    for (std::size_t i = pending_.size(); i-- > 0;) {
        if (!pending_[i].texture.expired()) continue;
        int expected = Job::Queued;
        pending_[i].job->state.compare_exchange_strong(expected, Job::Dropped);
        pending_[i] = std::move(pending_.back());
        pending_.pop_back();
    }
    toUpload_.erase(std::remove_if(toUpload_.begin(), toUpload_.end(),
                                   [](const std::weak_ptr<Texture>& w) { return w.expired(); }),
                    toUpload_.end());
    for (auto it = unlogged_.begin(); it != unlogged_.end();) {
        if (cache_.count(it->first) == 0) it = unlogged_.erase(it);
        else ++it;
    }
}

std::vector<std::string> TextureCache::names() const {
    std::vector<std::string> out;
    for (const auto& entry : cache_) out.push_back(entry.first);
    return out;
}

std::size_t TextureCache::pictureBytes() const {
    std::size_t n = 0;
    for (const auto& entry : cache_) n += static_cast<std::size_t>(entry.second->width) * entry.second->height * 4;
    return n;
}

std::shared_ptr<Texture> TextureCache::nextToUpload() {
    // Pictures asked for ahead stay in memory as pixels until a scene asks for them.
    for (std::size_t i = 0; i < toUpload_.size();) {
        std::shared_ptr<Texture> t = toUpload_[i].lock();
        const bool dead = !t || t->uploaded || t->pending;
        if (!dead && t->ahead) {
            ++i;
            continue;
        }
        toUpload_.erase(toUpload_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!dead) return t;
    }
    return nullptr;
}

void TextureCache::markUploaded(const Texture& t) {
    auto it = cache_.find(t.name);
    if (it == cache_.end() || it->second.get() != &t) return;
    Texture& own = *it->second;
    own.uploaded = true;
    if (options_.dropUploaded && !own.placeholder) {
        own.rgba.clear();
        own.rgba.shrink_to_fit();
    }
}

}  // namespace fw
