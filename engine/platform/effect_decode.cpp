// An effect's decode in pieces: the MP3 library reads from the file's bytes in memory,
// each piece goes through an SDL_AudioStream made as SDL_mixer makes its own (the file's
// format in, the open device's out), and what comes out is appended to one buffer: the
// same samples Mix_LoadWAV_RW gives, without decoding the file a second time.
#include "engine/platform/effect_decode.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>

#ifdef __EMSCRIPTEN__
// SDL_mixer's own copy of dr_mp3 (web.sh puts its header beside SDL_mixer's): linked,
// not compiled a second time.
#define DRMP3_API __attribute__((visibility("hidden")))
#define DR_MP3_NO_STDIO
#include <dr_mp3.h>
#else
#include <mpg123.h>
#include <sys/types.h>
#endif

namespace fw {

struct EffectDecode::Impl {
    std::vector<unsigned char> file;
    std::size_t at = 0;  // the reader's place in `file`
    SDL_AudioStream* stream = nullptr;
    SDL_AudioFormat mixFormat = 0;
    int mixChannels = 0, mixRate = 0;
    int inFrameBytes = 0;  // one sample frame of the decoder's output
    std::vector<unsigned char> piece;
#ifdef __EMSCRIPTEN__
    drmp3 dec{};
    bool open = false;
#else
    mpg123_handle* handle = nullptr;
#endif

    ~Impl() { close(); }
    void close() {
        if (stream) SDL_FreeAudioStream(stream);
        stream = nullptr;
#ifdef __EMSCRIPTEN__
        if (open) drmp3_uninit(&dec);
        open = false;
#else
        if (handle) {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
        handle = nullptr;
#endif
    }
    // A stream from the decoder's format to the device's, in place of any before it.
    bool restream(SDL_AudioFormat format, int channels, int rate) {
        if (stream) SDL_FreeAudioStream(stream);
        stream = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, mixFormat,
                                    static_cast<Uint8>(mixChannels), mixRate);
        inFrameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
        return stream != nullptr;
    }
};

namespace {

#ifndef __EMSCRIPTEN__
// libmpg123 reads the file from memory, seeking as it likes (it looks for tags at the end).
ssize_t readBytes(void* h, void* buf, size_t n) {
    auto* d = static_cast<EffectDecode::Impl*>(h);
    n = std::min(n, d->file.size() - d->at);
    if (n > 0) std::memcpy(buf, d->file.data() + d->at, n);
    d->at += n;
    return static_cast<ssize_t>(n);
}
off_t seekBytes(void* h, off_t offset, int whence) {
    auto* d = static_cast<EffectDecode::Impl*>(h);
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off_t>(d->at)
                                                                    : static_cast<off_t>(d->file.size());
    const off_t to = base + offset;
    if (to < 0 || to > static_cast<off_t>(d->file.size())) return -1;
    d->at = static_cast<std::size_t>(to);
    return to;
}
void keepBytes(void*) {}

SDL_AudioFormat toSdl(int encoding) {
    switch (encoding) {
    case MPG123_ENC_SIGNED_8: return AUDIO_S8;
    case MPG123_ENC_UNSIGNED_8: return AUDIO_U8;
    case MPG123_ENC_SIGNED_16: return AUDIO_S16SYS;
    case MPG123_ENC_UNSIGNED_16: return AUDIO_U16SYS;
    case MPG123_ENC_SIGNED_32: return AUDIO_S32SYS;
    case MPG123_ENC_FLOAT_32: return AUDIO_F32SYS;
    default: return 0;
    }
}
#endif

}  // namespace

EffectDecode::EffectDecode(std::vector<unsigned char> file, double maxSeconds) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.file = std::move(file);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) == 0) {
        fail("the mixer is not open");
        return;
    }
    d.mixFormat = format;
    d.mixChannels = channels;
    d.mixRate = rate;
    maxBytes_ = static_cast<std::size_t>(maxSeconds * rate + 1) * (SDL_AUDIO_BITSIZE(format) / 8) * channels;
#ifdef __EMSCRIPTEN__
    if (!drmp3_init_memory(&d.dec, d.file.data(), d.file.size(), nullptr)) {
        fail("corrupt mp3 file (bad stream)");
        return;
    }
    d.open = true;
    if (!d.restream(AUDIO_S16SYS, static_cast<int>(d.dec.channels), static_cast<int>(d.dec.sampleRate)))
        fail(SDL_GetError());
#else
    // Set up as SDL_mixer sets up its own: every rate, mono or stereo, these encodings.
    static const bool ready = mpg123_init() == MPG123_OK;
    int err = MPG123_OK;
    if (!ready || !(d.handle = mpg123_new(nullptr, &err))) {
        fail("mpg123_new failed");
        return;
    }
    mpg123_param(d.handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    mpg123_format_none(d.handle);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(d.handle, rates[i], MPG123_MONO | MPG123_STEREO,
                      MPG123_ENC_SIGNED_8 | MPG123_ENC_UNSIGNED_8 | MPG123_ENC_SIGNED_16 | MPG123_ENC_UNSIGNED_16 |
                          MPG123_ENC_SIGNED_32 | MPG123_ENC_FLOAT_32);
    long fileRate = 0;
    int fileChannels = 0, encoding = 0;
    if (mpg123_replace_reader_handle(d.handle, readBytes, seekBytes, keepBytes) != MPG123_OK ||
        mpg123_open_handle(d.handle, &d) != MPG123_OK ||
        mpg123_getformat(d.handle, &fileRate, &fileChannels, &encoding) != MPG123_OK) {
        fail(std::string("mpg123: ") + mpg123_strerror(d.handle));
        return;
    }
    if (toSdl(encoding) == 0 || !d.restream(toSdl(encoding), fileChannels, static_cast<int>(fileRate)))
        fail("mpg123: an output format SDL does not take");
#endif
}

EffectDecode::~EffectDecode() = default;

void EffectDecode::fail(std::string why) {
    state_ = State::Failed;
    why_ = std::move(why);
    out_.clear();
    out_.shrink_to_fit();
    impl_->close();
}

// The stream's last samples (none at all is an empty sound, as SDL_mixer's is).
void EffectDecode::end() {
    Impl& d = *impl_;
    SDL_AudioStreamFlush(d.stream);
    const int more = SDL_AudioStreamAvailable(d.stream);
    if (more > 0) {
        const std::size_t had = out_.size();
        out_.resize(had + static_cast<std::size_t>(more));
        out_.resize(had + static_cast<std::size_t>(std::max(0, SDL_AudioStreamGet(d.stream, out_.data() + had, more))));
    }
    state_ = State::Done;
    d.close();
    d.file = {};
}

bool EffectDecode::step(long frames) {
    if (state_ != State::Decoding) return false;
    Impl& d = *impl_;
    const long want = std::max(frames, 1152L);
    long gained = 0;
    // SDL_mixer gives up on a decoder that returns nothing ten times in a row.
    int idle = 0;
    while (gained < want && state_ == State::Decoding) {
        // Read as SDL_mixer reads, a device buffer's worth at a time: the stream's
        // resampler gives the same samples only for the same pieces.
#ifdef __EMSCRIPTEN__
        const long n = kMixerChunkSamples;
        d.piece.resize(static_cast<std::size_t>(n * d.inFrameBytes));
#else
        d.piece.resize(kMixerChunkSamples * sizeof(Sint16) * 2);
#endif
        std::size_t got = 0;
        bool last = false;
#ifdef __EMSCRIPTEN__
        got = static_cast<std::size_t>(drmp3_read_pcm_frames_s16(&d.dec, static_cast<drmp3_uint64>(n),
                                                                 reinterpret_cast<drmp3_int16*>(d.piece.data()))) *
              static_cast<std::size_t>(d.inFrameBytes);
        last = got == 0;
#else
        const int r = mpg123_read(d.handle, d.piece.data(), d.piece.size(), &got);
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            if (mpg123_getformat(d.handle, &rate, &channels, &encoding) != MPG123_OK || toSdl(encoding) == 0 ||
                !d.restream(toSdl(encoding), channels, static_cast<int>(rate))) {
                fail("mpg123: a format change SDL does not take");
                return false;
            }
            got = 0;
        } else if (r == MPG123_DONE) {
            last = got == 0;
        } else if (r != MPG123_OK) {
            // A broken stream plays as far as it decoded, as in the mixer.
            got = 0;
            last = true;
        }
#endif
        if (got > 0) {
            idle = 0;
            if (SDL_AudioStreamPut(d.stream, d.piece.data(), static_cast<int>(got)) < 0) {
                fail(SDL_GetError());
                return false;
            }
            gained += static_cast<long>(got) / d.inFrameBytes;
            const int ready = SDL_AudioStreamAvailable(d.stream);
            if (ready > 0) {
                const std::size_t had = out_.size();
                out_.resize(had + static_cast<std::size_t>(ready));
                const int took = SDL_AudioStreamGet(d.stream, out_.data() + had, ready);
                out_.resize(had + static_cast<std::size_t>(std::max(0, took)));
            }
            if (out_.size() > maxBytes_) {
                fail("longer than an effect may be");
                return false;
            }
        } else if (!last && ++idle > 10) {
            last = true;
        }
        if (last) end();
    }
    framesIn_ += gained;
    return state_ == State::Decoding;
}

void EffectDecode::finish() {
    while (step(1 << 20)) {
    }
}

}  // namespace fw
