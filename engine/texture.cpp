// Texture cache: sizes from file headers, pixels decoded ahead of drawing by a
// small pool of worker threads (or in main-thread slices), placeholders for bad
// files. Only the main thread touches Texture objects; workers fill Jobs.
#include "texture.h"

#include <cstdlib>

// stb_image's PNG reader only, private to this file. No allocation of it may pass
// what the largest picture needs (16-bit RGBA at 4096 a side, twice over), so a
// file that inflates without end fails instead of eating the memory.
namespace {
constexpr std::size_t kMaxDecodeBytes = std::size_t(4096) * 4096 * 8 * 2;
void* stbMalloc(std::size_t n) { return n > kMaxDecodeBytes ? nullptr : std::malloc(n); }
void* stbRealloc(void* p, std::size_t n) { return n > kMaxDecodeBytes ? nullptr : std::realloc(p, n); }
}  // namespace
#define STBI_MALLOC(n) stbMalloc(n)
#define STBI_REALLOC(p, n) stbRealloc(p, n)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 4096
#define STBI_FAILURE_USERMSG
#include <stb_image.h>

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

// Only PNG is decoded, by stb_image's PNG reader: whatever the bytes look like,
// no other format's loader sees them.
bool decodeImage(const std::string& path, Texture& out, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes, error)) return false;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kPngSignature, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    // Every chunk must end inside the file (stb_image would make room for a claimed
    // length before reading it).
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
        if (std::memcmp(c + 4, "IEND", 4) == 0) break;
        at += 12 + length;
    }
    const int n = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), n, &w, &h, &channels)) {
        error = std::string("a damaged PNG (") + stbi_failure_reason() + ")";
        return false;
    }
    if (w <= 0 || h <= 0 || w > TextureCache::kMaxSide || h > TextureCache::kMaxSide) {
        error = sizeError(w, h);
        return false;
    }
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), n, &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("a damaged PNG (") + stbi_failure_reason() + ")";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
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

    // Claims a queued job; false when someone else has it or it was dropped.
    bool claim() {
        int expected = Queued;
        return state.compare_exchange_strong(expected, Running);
    }
    void run() {
        ok = decodeImage(path, result, error);
        if (!ok) result.rgba.clear();
    }
};

// Worker threads taking jobs in order: first those asked for now, then those asked
// for ahead, one of these at a time (so that they neither hold the workers nor the
// memory of several decodes at once). With no threads the queues are run by the
// main thread from pump(), wait() and settle().
class TextureCache::Pool {
public:
    Pool(int threads, double secondsPerPixel) : wanted_(threads), fixedRate_(secondsPerPixel > 0) {
        if (fixedRate_) rate_ = secondsPerPixel;
    }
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

    // Main thread without workers: runs the oldest job asked for, or else one asked for
    // ahead whose decode should take at most `budget` seconds; false when there is none.
    // `asked`: pictures asked for may run too, not only those asked for ahead.
    bool runOne(double budget, bool asked = true) {
        bool later = false;
        std::shared_ptr<Job> job = take(false, later, budget, asked);
        if (!job) return false;
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        finishJob(*job, later);
        if (!fixedRate_ && job->pixels >= 4096) {
            // Learnt from the larger pictures, leaning to the slow side.
            const double r = std::chrono::duration<double>(Clock::now() - start).count() / double(job->pixels);
            rate_ = rate_ == 0 ? r : std::max(r, 0.8 * rate_ + 0.2 * r);
        }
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
    // The same for at most `seconds`, running a queued job here only when `runHere`.
    void waitFor(Job& job, double seconds, bool runHere) {
        if (runHere && job.claim()) {
            finishJob(job, false);
            return;
        }
        std::unique_lock<std::mutex> lock(mu_);
        done_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return settled(job); });
    }

private:
    // Before anything is learnt, a guess on the slow side (a 768x1024 picture in 16 ms).
    static constexpr double kFirstRate = 2e-8;

    static bool settled(const Job& job) { return job.state.load() == Job::Done || job.state.load() == Job::Dropped; }
    // The oldest job still queued (dropped ones are skipped), or null. A job asked for
    // ahead is taken when none of them runs, and (when `budget` is not negative) the
    // oldest that should decode within `budget` seconds. Without `asked`, only one
    // asked for ahead, and none while one asked for waits.
    std::shared_ptr<Job> take(bool block, bool& later, double budget = -1, bool asked = true) {
        std::unique_lock<std::mutex> lock(mu_);
        for (;;) {
            if (!asked) {
                for (const auto& job : queue_)
                    if (job->state.load() == Job::Queued) return nullptr;
            }
            while (asked && !queue_.empty()) {
                std::shared_ptr<Job> job = std::move(queue_.front());
                queue_.pop_front();
                if (job->claim()) {
                    later = false;
                    return job;
                }
            }
            if (!laterRunning_) {
                const double rate = rate_ > 0 ? rate_ : kFirstRate;
                for (auto it = later_.begin(); it != later_.end();) {
                    if ((*it)->state.load() != Job::Queued) {
                        it = later_.erase(it);
                        continue;
                    }
                    // Without workers, one too large for what is left waits for a later slice.
                    if (budget >= 0 && double((*it)->pixels) * rate > budget) {
                        ++it;
                        continue;
                    }
                    std::shared_ptr<Job> job = std::move(*it);
                    it = later_.erase(it);
                    if (!job->claim()) continue;
                    later = laterRunning_ = true;
                    return job;
                }
            }
            if (!block || stop_) return nullptr;
            work_.wait(lock);
        }
    }
    void finishJob(Job& job, bool later) {
        job.run();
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
    const bool fixedRate_;
    double rate_ = 0;  // seconds per pixel of the main thread's decodes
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
    : dir_(std::move(assetDir)), options_(options) {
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
    });
    pool_ = std::make_unique<Pool>(workerCount(options_.threads), options_.secondsPerPixel);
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

void TextureCache::pump(double spent) {
    if (threads() == 0 && !pending_.empty() && options_.sliceSeconds > 0) {
        using Clock = std::chrono::steady_clock;
        // At least one picture a frame of those asked for, so that a slow machine
        // still gets there; those asked for ahead as far as the slice goes, or the
        // frame's share for them.
        const auto start = Clock::now();
        const double slice = options_.sliceSeconds;
        const double ahead = pastSlice_ ? slice : std::max(slice, options_.aheadFrameSeconds - std::max(0.0, spent));
        pastSlice_ = false;
        double used = 0;
        while (pool_->runOne(ahead - used, used < slice)) {
            used = std::chrono::duration<double>(Clock::now() - start).count();
            if (used >= ahead) break;  // ahead is never below the slice
        }
        pastSlice_ = used > slice;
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
    pool_->waitFor(*pending_[i].job, seconds, small || threads() == 0);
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
