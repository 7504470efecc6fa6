// Texture cache: sizes from file headers, pixels decoded ahead of drawing by the
// decoding pool (worker threads or main-thread slices), placeholders for bad
// files. Only the main thread touches Texture objects; workers fill jobs.
#include "texture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "decode_pool.h"
#include "log.h"
#include "png_decode.h"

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
    pool_ = std::make_unique<DecodePool>(workerCount(options_.threads));
}

TextureCache::~TextureCache() {
    for (Pending& p : pending_) {
        int expected = DecodeJob::Queued;
        p.job->state.compare_exchange_strong(expected, DecodeJob::Dropped);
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
        auto job = std::make_shared<DecodeJob>(path, static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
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

void TextureCache::collect(Texture& t, DecodeJob& job) {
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
    if (p.job->state.load() != DecodeJob::Done) return;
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
    std::vector<std::shared_ptr<DecodeJob>> jobs;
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
        int expected = DecodeJob::Queued;
        pending_[i].job->state.compare_exchange_strong(expected, DecodeJob::Dropped);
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
