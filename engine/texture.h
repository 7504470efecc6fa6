// Pictures: RGBA pixels by file name, shared through one cache.
//
// A picture's size comes from its file's header at once; its pixels are decoded
// off the main thread (worker threads, or slices of the main thread's frames
// where there are none) and collected by pump() once a frame. A picture that is
// missing or cannot be decoded is logged once and replaced by a visible
// placeholder, so sprites, sizes and boxes keep working. Pictures nobody holds
// any more are forgotten by trim(), which the director calls when a scene goes.
// Pictures a scene will need soon can be asked for ahead (prefetch()): they are
// decoded in the background after everything asked for already, and held.
// All pictures share one memory budget: one that would take them past it is
// refused (one log line) and shown as a placeholder, which costs its own few bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "asset_path.h"

namespace fw {

struct DecodeJob;
class DecodePool;

class Texture : public std::enable_shared_from_this<Texture> {
public:
    std::string name;                 // file name as the game asked for it
    int width = 0, height = 0;        // its size in the layout, known before the pixels are
    std::vector<std::uint8_t> rgba;   // pixelWidth()*pixelHeight()*4, straight alpha, rows top to bottom
    // The pixels' own size where it is not the layout's (0: width and height): a
    // placeholder's checks stay small, drawn stretched over the size it stands in for.
    int pixelW = 0, pixelH = 0;
    int pixelWidth() const { return pixelW > 0 ? pixelW : width; }
    int pixelHeight() const { return pixelH > 0 ? pixelH : height; }
    bool placeholder = false;
    bool pending = false;             // pixels still being decoded
    bool uploaded = false;            // handed to a renderer (pixels may be gone then)
    bool ahead = false;               // asked for ahead of need; no one has asked for it since
    std::uint64_t askOrder = 0;       // when get() first asked for it (0: not yet)
    std::uint64_t id = 0;             // unique per texture, for renderer caches
};

struct DecodeOptions {
    // Worker threads: kAuto picks from the machine, 0 decodes in slices of the
    // main thread's frames (the only choice where threads are not built in).
    int threads = kAuto;
    // Main-thread decoding per pump() without threads: decodes go on, oldest first
    // (those asked for before those asked for ahead), until this much time has gone,
    // stopping inside a picture when it is up (0: none, pictures wait for wait() or
    // settle()).
    double sliceSeconds = 0.004;
    // Drawing waits for a picture being decoded instead of showing the sprite's
    // previous one (replays, so that every shot is the same).
    bool waitToDraw = true;
    // Pixels are freed once a renderer holds the picture (the window build).
    bool dropUploaded = false;
    // Without threads, decodes may also use the frame beyond the slice, up to this much
    // of it with its earlier work counted. The frame after one that ran past the slice
    // keeps to the slice, so two steps drawn as one frame carry one such share.
    double aheadFrameSeconds = 0.006;
    // Without threads, what waitFor() may decode in all between two pump()s, so that a
    // frame with many sprites waiting carries a bounded amount.
    double waitSeconds = 0.003;
    // Pictures asked for ahead are left out (in the order given) where they would take
    // the pixel size of all pictures held past this many bytes (0: no limit).
    std::size_t aheadBytes = std::size_t(24) << 20;
    // Where pictures asked for ahead need their files' headers read (a file read each),
    // prefetch() leaves them to the pump()s that follow, which read them for about this
    // long each, one at least, in the order given (0: all in prefetch() itself).
    double aheadHeaderSeconds = 0;
    // What all pictures together may take (TextureCache::heldBytes()); a picture that
    // would take them past it is refused (0: no limit). The game's largest stage, fading
    // in over the one before, holds about 28 MiB.
    std::size_t budgetBytes = std::size_t(128) << 20;

    static constexpr int kAuto = -1;
};

class TextureCache {
public:
    explicit TextureCache(std::string assetDir, DecodeOptions options = {});
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Never null. Its pixels may still be decoding (`pending`).
    std::shared_ptr<Texture> get(const std::string& file);
    // Pictures needed soon: decoded after everything asked for with get() (one at a
    // time on the workers, in what is left of the slices without them) and held, so
    // that trim() keeps them, until a later call leaves them out. One that cannot be
    // decoded is logged when get() asks for it, as it would be then. Those beyond
    // `aheadBytes`, and files not in the folder (yet), are left to get(). Then forgets
    // what nobody holds, as trim() does. With `aheadHeaderSeconds` the pictures whose
    // headers are to be read are taken in over the next pumps, the earlier set held till
    // then (aheadWaiting()).
    void prefetch(const std::vector<std::string>& files);
    // Files of the last prefetch() still to be taken in.
    std::size_t aheadWaiting() const { return aheadFiles_.size() - aheadAt_; }
    const std::vector<std::shared_ptr<Texture>>& prefetched() const { return prefetched_; }
    // Called with every name get() is asked for (tests follow what a scene loads).
    void setAskHook(std::function<void(const std::string&)> hook) { askHook_ = std::move(hook); }
    const std::string& assetDir() const { return dir_; }
    // The path of a name in the asset folder, unchecked (loading checks it: asset_path.h).
    std::string pathOf(const std::string& file) const;
    const DecodeOptions& options() const { return options_; }
    // Worker threads actually running decodes (0: main-thread slices).
    int threads() const;

    // Main thread, once a frame: takes in finished decodes; without threads,
    // decodes for up to `sliceSeconds` (or the frame's share) first.
    // `spent`: how long the frame has run before this call.
    void pump(double spent = 0);
    // The browser's loop, as each frame starts: the pumps and waits until the next call
    // share one frame's time (decodes until `decodeSeconds` from the frame's start, by
    // default the larger of `sliceSeconds` and `aheadFrameSeconds`, and `waitSeconds`),
    // however many steps the frame runs. The loop gives less where the rest of its frames
    // take longer, and more while nothing else is on screen (the page's loader).
    void beginFrame(double decodeSeconds = 0);
    // Seconds since beginFrame() (0 when it is not called).
    double frameSpent() const;
    // Seconds spent decoding since beginFrame() (pumps and waits).
    double frameDecoded() const { return frameDecoded_; }
    // What is left of the frame's decoding time since beginFrame() (-1 when it is not called),
    // and other decoding in it (sounds), counted in frameDecoded().
    double frameDecodeLeft() const;
    void spendDecoding(double seconds) { frameDecoded_ += seconds; }
    // Until this picture's pixels are there (decoding it here if nobody has started).
    void wait(Texture& t);
    // The same for at most about `seconds` (a small picture nobody has started is
    // decoded here; without threads any picture, within `waitSeconds` a frame); true
    // when its pixels are there.
    bool waitFor(Texture& t, double seconds);
    // Until every picture asked for so far is decoded.
    void settle();
    // Forgets pictures nobody else holds; their pending decodes are dropped.
    void trim();
    // Decoded pictures not handed to a renderer yet, oldest first: those a scene asked
    // for, then those asked for ahead whose pixels take at most `aheadRoom` bytes; null
    // when none.
    std::shared_ptr<Texture> nextToUpload(std::size_t aheadRoom = 0);
    // A renderer holds this picture now (a picture of this cache; others are left alone).
    void markUploaded(const Texture& t);
    // The renderer lost every picture it held (a reset GPU, a lost WebGL context): each
    // one handed to it goes up again, in the order first asked for. Those whose pixels
    // went with the upload are decoded again from their files first, pending till then;
    // their pixels are counted in the budget already, so none is refused.
    void forgetUploads();

    std::size_t size() const { return cache_.size(); }
    // The names of the pictures held, in name order.
    std::vector<std::string> names() const;
    // Pixel bytes of every picture held (width*height*4 each, wherever the pixels are).
    std::size_t pictureBytes() const;
    // What the budget counts: every picture held at its pixels' size wherever they are
    // (a placeholder at its own), the files of those being decoded, and the decodes
    // still running for pictures no longer held.
    std::size_t heldBytes() const;
    // Pictures refused for the budget so far.
    std::uint64_t refusals() const { return refusals_; }
    std::size_t pendingCount() const { return pending_.size(); }
    // Counts the times pictures were forgotten (renderers let go of their copies then).
    std::uint64_t forgets() const { return forgets_; }

    // Pictures get() was asked for the first time: decoded ahead already, asked for
    // ahead but still decoding, or not asked for ahead at all.
    struct Counts {
        std::size_t ahead = 0, aheadPending = 0, onDemand = 0;
    };
    const Counts& counts() const { return counts_; }

    static constexpr int kPlaceholderSize = 64;  // without a size from the file or the list below
    // In the asset folder: "name width height" a line, the size each picture was made at,
    // for the placeholder of one whose file gives none (asset generator's output).
    static constexpr const char* kSizesFile = "picture_sizes.txt";
    static constexpr int kMaxSide = 4096;  // larger pictures are refused
    static constexpr int kSmallPixels = 256 * 256;  // decoded on the spot when needed at once

private:
    // The decoding time a frame begun with beginFrame() has in all.
    double frameDecodeSeconds() const;
    // A picture's file in the asset folder and the size its header gives (`ok`), else why not.
    struct Header {
        AssetFile file;
        bool ok = false;
        int w = 0, h = 0;
        std::string error;
    };
    Header readHeader(const std::string& file) const;
    // Null only for a picture asked for ahead that the budget leaves out. `known`: its
    // header, read already.
    std::shared_ptr<Texture> load(const std::string& file, bool ahead, const Header* known = nullptr);
    // Held by someone besides the cache and the earlier set of pictures asked for ahead.
    bool heldElsewhere(const std::shared_ptr<Texture>& t) const;
    // Goes on through the files of the last prefetch(), reading headers for about
    // `seconds` (one at least; none when 0); once through, lets go of the earlier set.
    void takeAhead(double seconds);
    // The size a picture was made at (kSizesFile), else kPlaceholderSize a side.
    std::pair<int, int> listedSize(const std::string& file);
    bool fits(std::size_t bytes) const;
    // Lets go of the pixels of decodes dropped and done since.
    void drain();
    void fail(Texture& t, const std::string& error, bool now);
    void flushLog();
    void collect(Texture& t, DecodeJob& job);
    void finish(std::size_t index);
    std::size_t indexOf(const Texture& t) const;
    // Drops what belonged to pictures no longer held: their decodes, uploads and failures.
    void dropGone();

    std::string dir_;
    DecodeOptions options_;
    std::map<std::string, std::shared_ptr<Texture>> cache_;
    // Logged once; later requests get a placeholder of the same size quietly.
    std::map<std::string, std::pair<int, int>> failed_;
    struct Pending {
        std::weak_ptr<Texture> texture;
        std::shared_ptr<DecodeJob> job;
    };
    std::vector<Pending> pending_;
    // Decodes dropped while running: they count until they end (drain()).
    std::vector<std::shared_ptr<DecodeJob>> draining_;
    std::map<std::string, std::pair<int, int>> sizes_;  // kSizesFile, read on first need
    bool sizesRead_ = false;
    std::uint64_t refusals_ = 0;
    std::vector<std::weak_ptr<Texture>> toUpload_;
    // Failures of pictures asked for ahead, logged once get() asks for them (at once
    // when the file could not be read, else with the decodes taken in next).
    struct Unlogged {
        std::string error;
        bool now;
    };
    std::map<std::string, Unlogged> unlogged_;
    // Decode failures taken in, logged in the order their pictures were asked for,
    // whichever decode ended first.
    std::vector<std::pair<std::uint64_t, std::string>> toLog_;
    std::uint64_t asks_ = 0;
    std::uint64_t forgets_ = 0;
    std::vector<std::shared_ptr<Texture>> prefetched_;
    // The last prefetch()'s files, taken in up to aheadAt_; the sets before it, held
    // until then; the pixel bytes counted against `aheadBytes` so far.
    std::vector<std::string> aheadFiles_;
    std::size_t aheadAt_ = 0;
    std::vector<std::shared_ptr<Texture>> earlier_;
    std::size_t aheadHeld_ = 0;
    double lastHeader_ = 0;  // seconds the last header read ahead took
    std::function<void(const std::string&)> askHook_;
    Counts counts_;
    std::unique_ptr<DecodePool> pool_;
    bool pastSlice_ = false;  // the last pump decoded beyond its slice
    double waitLeft_;         // of `waitSeconds`, until the next pump (or frame)
    bool framed_ = false;     // beginFrame() is called
    double frameDecode_ = 0;  // from the frame's start, until when it decodes (0: the options')
    double frameDecoded_ = 0; // decoding so far in this frame
    std::chrono::steady_clock::time_point frameStart_;
};

}  // namespace fw
