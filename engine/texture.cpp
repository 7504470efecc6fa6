// Texture cache: sizes from file headers, pixels decoded ahead of drawing by the
// decoding pool (worker threads or main-thread slices), placeholders for bad
// files, one budget over all pictures. Only the main thread touches Texture
// objects; workers fill jobs.
#include "texture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "asset_path.h"
#include "decode_pool.h"
#include "log.h"
#include "picture_decode.h"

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

static std::size_t bytesOf(int w, int h) { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4; }

// Magenta and white checks standing in for w x h pixels: impossible to mistake for a
// finished picture. Their own pixels are at most kPlaceholderSize a side, drawn stretched.
static void fillPlaceholder(Texture& t, int w, int h) {
    t.width = w;
    t.height = h;
    const int pw = std::min(w, TextureCache::kPlaceholderSize), ph = std::min(h, TextureCache::kPlaceholderSize);
    t.pixelW = pw;
    t.pixelH = ph;
    t.rgba.assign(bytesOf(pw, ph), 255);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            t.rgba[(static_cast<size_t>(y) * pw + x) * 4 + 1] = dark ? 0 : 255;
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

std::string TextureCache::pathOf(const std::string& file) const { return dir_.empty() ? file : dir_ + "/" + file; }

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
    earlier_.insert(earlier_.end(), prefetched_.begin(), prefetched_.end());
    prefetched_.clear();
    aheadFiles_ = files;
    aheadAt_ = 0;
    aheadHeld_ = 0;
    for (const auto& entry : cache_)
        if (heldElsewhere(entry.second)) aheadHeld_ += bytesOf(entry.second->width, entry.second->height);
    takeAhead(options_.aheadHeaderSeconds > 0 ? 0 : std::numeric_limits<double>::infinity());
}

bool TextureCache::heldElsewhere(const std::shared_ptr<Texture>& t) const {
    const bool inEarlier = std::find(earlier_.begin(), earlier_.end(), t) != earlier_.end();
    return t.use_count() > 1 + (inEarlier ? 1 : 0);  // the cache's own, and perhaps the earlier set's
}

void TextureCache::takeAhead(double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    bool read = false;
    // In the order given, as far as the limit goes.
    for (; aheadAt_ < aheadFiles_.size(); ++aheadAt_) {
        const std::string& file = aheadFiles_[aheadAt_];
        if (file.empty()) continue;
        auto it = cache_.find(file);
        if (it != cache_.end() && std::find(prefetched_.begin(), prefetched_.end(), it->second) != prefetched_.end())
            continue;  // named twice
        if (it != cache_.end() && heldElsewhere(it->second)) {
            prefetched_.push_back(it->second);
            continue;
        }
        Header head;
        if (it != cache_.end()) {
            head.w = it->second->width, head.h = it->second->height;
        } else {
            // One read a call at least; another only where one as long as the last still fits.
            if (seconds <= 0 ||
                (read && std::chrono::duration<double>(Clock::now() - start).count() + lastHeader_ > seconds))
                return;
            read = true;
            const auto began = Clock::now();
            head = readHeader(file);
            lastHeader_ = std::chrono::duration<double>(Clock::now() - began).count();
            // Not there (yet: the browser may still be fetching it): left to get().
            if (head.file.error == AssetError::Missing) continue;
            if (!head.ok) head.w = head.h = kPlaceholderSize;
        }
        if (options_.aheadBytes > 0 && aheadHeld_ + bytesOf(head.w, head.h) > options_.aheadBytes) continue;
        std::shared_ptr<Texture> t = it != cache_.end() ? it->second : load(file, true, &head);
        if (!t) continue;  // past the budget: left to get()
        aheadHeld_ += bytesOf(head.w, head.h);
        prefetched_.push_back(std::move(t));
    }
    // The earlier sets' pictures that nobody else holds go now, with any others
    // let go of since the last trim (an action that outlived its scene by a frame).
    aheadFiles_.clear();
    aheadAt_ = 0;
    earlier_.clear();
    trim();
}

TextureCache::Header TextureCache::readHeader(const std::string& file) const {
    Header head;
    head.file = assetPath(dir_, file);
    const AssetFile& f = head.file;
    head.error = f.error == AssetError::Missing ? "Couldn't open " + f.path : std::string(f.why);
    head.ok = f && readPictureSize(f.path, head.w, head.h, head.error);
    return head;
}

std::shared_ptr<Texture> TextureCache::load(const std::string& file, bool ahead, const Header* known) {
    auto tex = std::make_shared<Texture>();
    tex->name = file;
    tex->id = nextTextureId();
    tex->ahead = ahead;
    if (auto bad = failed_.find(file); bad != failed_.end()) {
        fillPlaceholder(*tex, bad->second.first, bad->second.second);
    } else {
        const Header head = known ? *known : readHeader(file);
        const AssetFile& f = head.file;
        const std::string& error = head.error;
        const int w = head.w, h = head.h;
        if (head.ok) {
            // Its pixels, and its file while it decodes.
            const std::size_t need = bytesOf(w, h) + f.bytes;
            drain();
            if (!fits(need)) {
                if (ahead) return nullptr;
                // Refused for now, not for good: asked for again once forgotten, it is tried again.
                ++refusals_;
                constexpr double kMiB = 1 << 20;
                fw::log("Texture: cannot load '%s': its %dx%d pixels (%.1f MiB with its file) would take the "
                        "pictures past their budget of %.1f MiB (%.1f MiB held)",
                        file.c_str(), w, h, static_cast<double>(need) / kMiB,
                        static_cast<double>(options_.budgetBytes) / kMiB, static_cast<double>(heldBytes()) / kMiB);
                fillPlaceholder(*tex, w, h);
            } else {
                tex->width = w;
                tex->height = h;
                tex->pending = true;
                auto job = std::make_shared<DecodeJob>(f.path, static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                                       f.bytes);
                pending_.push_back({tex, job});
                pool_->push(job, ahead);
            }
        } else {
            const std::pair<int, int> size = listedSize(file);
            fillPlaceholder(*tex, size.first, size.second);
            fail(*tex, error, true);
        }
    }
    if (!ahead) tex->askOrder = ++asks_;
    cache_[file] = tex;
    return tex;
}

void TextureCache::drain() {
    // A job done is no one's to touch again: its pixels go now, even while a queue
    // still holds it (one asked for twice).
    for (std::size_t i = draining_.size(); i-- > 0;) {
        if (draining_[i]->state.load() != DecodeJob::Done) continue;
        std::vector<std::uint8_t>().swap(draining_[i]->result.rgba);
        draining_[i] = std::move(draining_.back());
        draining_.pop_back();
    }
}

bool TextureCache::fits(std::size_t bytes) const {
    return options_.budgetBytes == 0 || heldBytes() + bytes <= options_.budgetBytes;
}

std::pair<int, int> TextureCache::listedSize(const std::string& file) {
    if (!sizesRead_) {
        sizesRead_ = true;
        // The generator's list, a picture a line ("name width height"); any other line is
        // left out, and nothing past 256 KiB is read.
        constexpr std::size_t kMaxListBytes = 256 << 10;
        const AssetFile f = assetPath(dir_, kSizesFile);
        if (!f && f.error != AssetError::Missing) fw::log("Texture: %s is not read: %s", kSizesFile, f.why);
        std::FILE* in = f ? std::fopen(f.path.c_str(), "rb") : nullptr;
        char line[256];
        for (std::size_t read = 0; in && read < kMaxListBytes && std::fgets(line, sizeof line, in);) {
            read += std::strlen(line);
            char name[128], rest = 0;
            int w = 0, h = 0;
            if (line[0] != '#' && std::sscanf(line, "%127s %d %d %c", name, &w, &h, &rest) == 3 && w >= 1 &&
                h >= 1 && w <= kMaxSide && h <= kMaxSide)
                sizes_[name] = {w, h};
        }
        if (in) std::fclose(in);
    }
    auto it = sizes_.find(file);
    return it != sizes_.end() ? it->second : std::pair<int, int>(kPlaceholderSize, kPlaceholderSize);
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
    // Each picture fails once and has an order of its own: no two keys are alike.
    std::sort(toLog_.begin(), toLog_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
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

void TextureCache::beginFrame(double decodeSeconds) {
    framed_ = true;
    frameDecode_ = decodeSeconds;
    frameDecoded_ = 0;
    frameStart_ = std::chrono::steady_clock::now();
    waitLeft_ = options_.waitSeconds;
}

double TextureCache::frameSpent() const {
    return framed_ ? std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart_).count() : 0;
}

double TextureCache::frameDecodeSeconds() const {
    return frameDecode_ > 0 ? frameDecode_ : std::max(options_.sliceSeconds, options_.aheadFrameSeconds);
}

double TextureCache::frameDecodeLeft() const {
    if (!framed_) return -1;
    return std::max(0.0, frameDecodeSeconds() - frameSpent());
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
            framed_ ? frameDecodeSeconds() - std::chrono::duration<double>(start - frameStart_).count()
            : pastSlice_ ? slice
                         : std::max(slice, options_.aheadFrameSeconds - std::max(0.0, spent));
        double used = 0;
        while (used < budget && pool_->runFor(budget - used))
            used = std::chrono::duration<double>(Clock::now() - start).count();
        pastSlice_ = budget > slice && used > slice;
        frameDecoded_ += used;
    }
    for (std::size_t i = pending_.size(); i-- > 0;) finish(i);
    flushLog();
    drain();
    if (aheadWaiting() > 0) takeAhead(options_.aheadHeaderSeconds);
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
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        waitLeft_ -= took;
        frameDecoded_ += took;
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
        DecodeJob& job = *pending_[i].job;
        int expected = DecodeJob::Queued;
        // Nobody runs a job it dropped: a decode begun in slices goes now. One running
        // counts until it ends.
        if (job.state.compare_exchange_strong(expected, DecodeJob::Dropped)) job.decode.reset();
        else draining_.push_back(pending_[i].job);
        pending_[i] = std::move(pending_.back());
        pending_.pop_back();
    }
    drain();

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
    for (const auto& entry : cache_) n += bytesOf(entry.second->width, entry.second->height);
    return n;
}

std::size_t TextureCache::heldBytes() const {
    std::size_t n = 0;
    for (const auto& entry : cache_) {
        const Texture& t = *entry.second;
        n += t.placeholder ? t.rgba.size() : bytesOf(t.width, t.height);
    }
    for (const Pending& p : pending_) n += p.job->fileBytes;
    for (const std::shared_ptr<DecodeJob>& job : draining_) n += job->pixels * 4 + job->fileBytes;
    return n;
}

std::shared_ptr<Texture> TextureCache::nextToUpload(std::size_t aheadRoom) {
    // Pictures asked for ahead wait for those a scene has asked for, and for room.
    // (The line shortens as it is read: "none found" cannot be its length.)
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t aheadAt = kNone;
    for (std::size_t i = 0; i < toUpload_.size();) {
        std::shared_ptr<Texture> t = toUpload_[i].lock();
        const bool dead = !t || t->uploaded || t->pending;
        if (!dead && t->ahead) {
            if (aheadAt == kNone && t->rgba.size() <= aheadRoom) aheadAt = i;
            ++i;
            continue;
        }
        toUpload_.erase(toUpload_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!dead) return t;
    }
    if (aheadAt == kNone) return nullptr;
    std::shared_ptr<Texture> t = toUpload_[aheadAt].lock();
    toUpload_.erase(toUpload_.begin() + static_cast<std::ptrdiff_t>(aheadAt));
    return t;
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

void TextureCache::forgetUploads() {
    std::vector<std::shared_ptr<Texture>> lost;
    for (const auto& entry : cache_)
        if (entry.second->uploaded) lost.push_back(entry.second);
    std::sort(lost.begin(), lost.end(), [](const auto& a, const auto& b) { return a->askOrder < b->askOrder; });
    for (const std::shared_ptr<Texture>& tex : lost) {
        Texture& t = *tex;
        t.uploaded = false;
        if (!t.rgba.empty()) {
            toUpload_.push_back(tex);
            continue;
        }
        const AssetFile f = assetPath(dir_, t.name);
        if (!f) {
            fillPlaceholder(t, t.width, t.height);
            fail(t, f.error == AssetError::Missing ? "Couldn't open " + f.path : std::string(f.why), true);
            continue;
        }
        // Decoded as when first asked for; collect() checks the size again.
        t.pending = true;
        auto job = std::make_shared<DecodeJob>(f.path, static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height),
                                               f.bytes);
        pending_.push_back({tex, job});
        pool_->push(job, t.ahead);
    }
}

}  // namespace fw
