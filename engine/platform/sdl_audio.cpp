// SDL_mixer playback: music streamed with Mix_Music, effects as cached chunks
// on mixer channels, decoded ahead of their first play in pieces that fit the
// frame's time (effect_decode.h). Without a device the game gets the silent base backend.
// Headless runs decode each sound once, on first use, through the same calls
// (on SDL's dummy device), so a broken file logs what a player's game logs. Effects
// are decoded from the bytes the front read for its check: the file is read once.
#include "engine/platform/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#ifdef __linux__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/mp3_check.h"
#include "engine/platform/effect_decode.h"

namespace fw {
namespace {

constexpr int kChannels = 32;

int toMixVolume(float v) {
    return static_cast<int>((v >= 0 ? std::min(v, 1.0f) : 0.0f) * MIX_MAX_VOLUME + 0.5f);  // NaN: 0
}

// The player's lines for a sound that will not play. Decoded from `bytes` when given (the
// file's, as the front read them), else from the file.
Mix_Chunk* loadEffect(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Closed here: on some failures SDL_mixer would not close it.
    SDL_RWops* file = bytes.empty() ? SDL_RWFromFile(path.c_str(), "rb")
                                    : SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* c = file ? Mix_LoadWAV_RW(file, 0) : nullptr;
    if (file) SDL_RWclose(file);
    if (!c) fw::log("Audio: cannot decode %s (%s), it stays silent", path.c_str(), Mix_GetError());
    return c;
}
// The bytes takeEffectBytes() gives, kept for the play that follows it.
class GivenBytes {
public:
    void keep(const std::string& path, std::vector<unsigned char> bytes) {
        path_ = path;
        bytes_ = std::move(bytes);
    }
    // Those given for `path` (none when given for another), no longer kept.
    std::vector<unsigned char> take(const std::string& path) {
        std::vector<unsigned char> out = std::move(bytes_);
        bytes_ = {};
        if (path_ != path) out = {};
        path_.clear();
        return out;
    }

private:
    std::string path_;
    std::vector<unsigned char> bytes_;
};

Mix_Music* loadMusic(const std::string& path) {
    Mix_Music* m = Mix_LoadMUS(path.c_str());
    if (!m) fw::log("Audio: cannot play music %s (%s)", path.c_str(), Mix_GetError());
    return m;
}

#ifdef __linux__
void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

// alsa-lib writes lines of its own ("ALSA lib ...") to stderr while SDL looks for a
// sound card that is not there; SDL's reason, in the game's one line, says enough.
// The handler goes in through the library SDL uses (opened here too, and kept open),
// so the game links nothing more.
void quietAlsa() {
#ifdef __linux__
    static void* alsa = dlopen("libasound.so.2", RTLD_NOW);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    void* symbol = dlsym(alsa, "snd_lib_error_set_handler");
    if (!symbol) return;
    SetHandler set;
    std::memcpy(&set, &symbol, sizeof set);
    set(&ignoreAlsa);
#endif
}

// SDL's audio and the mixer, opened as the game plays them; false with the reason.
bool openMixer(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no device (") + SDL_GetError() + ")";
        return false;
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        why = std::string("no MP3 decoder (") + Mix_GetError() + ")";
    } else if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, kMixerChunkSamples) != 0) {
        why = std::string("no device (") + Mix_GetError() + ")";
    } else {
        return true;
    }
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}
void closeMixer() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

class MixerAudio : public AudioBackend {
public:
    MixerAudio() : serial_(kChannels, 0) {}
    ~MixerAudio() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        for (auto& entry : effects_) {
            if (entry.second.chunk) Mix_FreeChunk(entry.second.chunk);
        }
        closeMixer();
    }
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    void playMusic(const std::string& path, bool loop) override {
        Mix_HaltMusic();
        if (music_) {
            Mix_FreeMusic(music_);
            music_ = nullptr;
        }
        music_ = loadMusic(path);
        if (!music_) return;
        Mix_VolumeMusic(toMixVolume(musicVolume_));
        if (Mix_PlayMusic(music_, loop ? -1 : 0) != 0) {
            fw::log("Audio: cannot play music %s (%s)", path.c_str(), Mix_GetError());
        }
    }

    void setMusicVolume(float v) override {
        musicVolume_ = v;
        Mix_VolumeMusic(toMixVolume(v));
    }

    // For the play that follows, which sets up its decode from them when it is not begun.
    void takeEffectBytes(const std::string& path, std::vector<unsigned char> bytes) override {
        given_.keep(path, std::move(bytes));
    }

    // SDL_mixer cannot change pitch, so `pitch` is ignored here (the front still records it).
    int playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override {
        (void)pitch;
        Mix_Chunk* chunk = chunkFor(path, given_.take(path));
        if (!chunk) return -1;
        const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0 || ch >= kChannels) return -1;
        Mix_Volume(ch, toMixVolume(effectVolume_ * gain));
        pan = pan >= -1 ? std::min(pan, 1.0f) : (pan < -1 ? -1.0f : 0.0f);  // NaN: centred
        const auto left = static_cast<Uint8>(pan <= 0 ? 255 : 255 * (1 - pan) + 0.5f);
        const auto right = static_cast<Uint8>(pan >= 0 ? 255 : 255 * (1 + pan) + 0.5f);
        Mix_SetPanning(ch, left, right);  // 255/255 also clears an earlier pan on this channel
        // The handle carries a serial so a stale one cannot stop a later sound on the same channel.
        serial_[ch] = (serial_[ch] + 1) & 0xFFFFFF;
        return (serial_[ch] << 6) | ch;
    }

    void stopEffect(int handle) override {
        if (handle < 0) return;
        const int ch = handle & 63;
        if (ch >= kChannels || serial_[ch] != (handle >> 6)) return;
        Mix_HaltChannel(ch);
    }

    void stopAllEffects() override { Mix_HaltChannel(-1); }

    // Effects that play keep the volume they started with; the new one is for the next.
    void setEffectVolume(float v) override { effectVolume_ = v; }

    bool decodesAhead() const override { return true; }

    // Pieces sized from the speed measured so far, each to take about half the time left,
    // at most twice the last one: a clock too coarse to time a small piece (the browser's)
    // cannot talk the next into a long one. Taking the next file (read and checked by the
    // front) and setting up its decode (its first frame decoded) is a piece of its own,
    // begun when the time left holds what the last one took, or first in the call.
    double decodeFor(double seconds, const NextAhead& next) override {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        double used = 0;
        while (used < seconds) {
            if (!ahead_) {
                if (used > 0 && seconds - used < beginSeconds_) break;
                const auto t0 = Clock::now();
                AheadFile f;
                if (!next(f)) break;
                if (!f.path.empty() && effects_.count(f.path) == 0) {
                    Effect& e = effects_[f.path];
                    begin(e, f.path, std::move(f.bytes));
                    ++stats_.setUp;
                    if (e.decode) ahead_ = &e;
                }
                const double took = std::chrono::duration<double>(Clock::now() - t0).count();
                beginSeconds_ = took > beginSeconds_ ? took : beginSeconds_ + 0.25 * (took - beginSeconds_);
                stats_.longestPiece = std::max(stats_.longestPiece, took);
                used = std::chrono::duration<double>(Clock::now() - start).count();
                continue;
            }
            Effect& e = *ahead_;
            if (!e.decode) {  // finished when asked for
                ahead_ = nullptr;
                continue;
            }
            const auto t0 = Clock::now();
            const long frames = std::clamp(static_cast<long>(framesPerSecond_ * (seconds - used) / 2), 1152L,
                                           std::min(2 * lastPiece_, 1L << 16));
            const long before = e.decode->framesDecoded();
            e.decode->step(frames);
            const double took = std::chrono::duration<double>(Clock::now() - t0).count();
            const long did = e.decode->framesDecoded() - before;
            // A slower piece is believed at once, a faster one a quarter.
            lastPiece_ = std::max(did, 1152L);
            if (did > 0 && took >= 0.0005) {
                const double speed = did / took;
                framesPerSecond_ = speed < framesPerSecond_ ? speed : framesPerSecond_ + 0.25 * (speed - framesPerSecond_);
            }
            stats_.longestPiece = std::max(stats_.longestPiece, took);
            stats_.framesPerSecond = framesPerSecond_;
            if (e.decode->finished()) {
                ready(e);
                if (e.chunk) ++stats_.ready;
                ahead_ = nullptr;
            }
            used = std::chrono::duration<double>(Clock::now() - start).count();
        }
        return used;
    }

    AheadStats aheadStats() const override { return stats_; }

private:
    struct Effect {
        bool begun = false;  // its file read and its decode set up (or failed)
        std::unique_ptr<EffectDecode> decode;  // until it is finished
        std::vector<unsigned char> samples;     // the chunk's, owned here
        Mix_Chunk* chunk = nullptr;
        std::string why;  // it failed: the player's line waits for its first play
        bool logged = false;  // that line is said (or there is none): silent from now on
    };

    // From the file's bytes, whole, when given; else it is read here.
    void begin(Effect& e, const std::string& path, std::vector<unsigned char> bytes) {
        e.begun = true;
        if (bytes.empty() && !readSoundFile(path, bytes)) e.why = std::strerror(errno);
        else if (bytes.size() > kMaxSoundFileBytes) e.why = "no size, or too large";
        else e.decode = std::make_unique<EffectDecode>(std::move(bytes), Audio::kMaxEffectSeconds);
    }
    // A finished decode's samples become the chunk (or its failure is kept).
    void ready(Effect& e) {
        if (e.decode->failed()) {
            e.why = e.decode->why();
        } else if (e.decode->bytes() == 0) {
            e.logged = true;  // silent, as the mixer's empty chunk is: nothing to say
        } else {
            e.samples = e.decode->take();
            e.chunk = Mix_QuickLoad_RAW(e.samples.data(), static_cast<Uint32>(e.samples.size()));
            if (e.chunk) stats_.heldBytes += e.samples.size();
            else e.why = Mix_GetError();
        }
        e.decode.reset();
        if (!e.chunk) e.samples = {};
    }

    Mix_Chunk* chunkFor(const std::string& path, std::vector<unsigned char> bytes) {
        Effect& e = effects_[path];
        const bool begunAhead = e.begun;
        if (!e.begun) begin(e, path, std::move(bytes));
        if (e.decode) {
            (begunAhead ? stats_.finishedOnPlay : stats_.decodedOnPlay) += 1;
            e.decode->finish();
            ready(e);
        }
        if (!e.chunk && !e.logged)
            fw::log("Audio: cannot decode %s (%s), it stays silent", path.c_str(), e.why.c_str());
        e.logged = true;
        return e.chunk;
    }

    Mix_Music* music_ = nullptr;
    float musicVolume_ = 1.0f;
    float effectVolume_ = 1.0f;
    std::map<std::string, Effect> effects_;
    Effect* ahead_ = nullptr;        // decoding ahead, in effects_
    GivenBytes given_;
    double framesPerSecond_ = 2e5;   // decode speed, followed over the pieces (a guess at first)
    long lastPiece_ = 1152;          // sample frames
    double beginSeconds_ = 0;        // a decode's set-up, followed over the files
    AheadStats stats_;
    std::vector<int> serial_;
};

// Headless: silent, but every sound is decoded once, on first use, and let go.
class DecodingAudio : public AudioBackend {
public:
    DecodingAudio() = default;
    ~DecodingAudio() override {
        if (open_) closeMixer();
    }
    DecodingAudio(const DecodingAudio&) = delete;
    DecodingAudio& operator=(const DecodingAudio&) = delete;

    void playMusic(const std::string& path, bool loop) override {
        (void)loop;
        if (firstUse("music " + path) && open()) {
            if (Mix_Music* m = loadMusic(path)) Mix_FreeMusic(m);
        }
    }
    void takeEffectBytes(const std::string& path, std::vector<unsigned char> bytes) override {
        given_.keep(path, std::move(bytes));
    }
    int playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override {
        (void)loop, (void)pitch, (void)pan, (void)gain;
        const std::vector<unsigned char> bytes = given_.take(path);
        if (firstUse(path) && open()) {
            if (Mix_Chunk* c = loadEffect(path, bytes)) Mix_FreeChunk(c);
        }
        return -1;
    }

private:
    bool firstUse(const std::string& path) { return seen_.insert(path).second; }
    // The dummy device, opened with the first sound: decoding needs an open mixer.
    bool open() {
        if (tried_) return open_;
        tried_ = true;
        const char* was = SDL_GetHint(SDL_HINT_AUDIODRIVER);
        const std::string before = was ? was : "";
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        std::string why;
        open_ = openMixer(why);
        if (was) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, before.c_str(), SDL_HINT_OVERRIDE);
        else SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!open_) fw::log("Audio: %s, sounds are not checked", why.c_str());
        return open_;
    }

    bool tried_ = false, open_ = false;
    std::set<std::string> seen_;
    GivenBytes given_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeDecodingAudio() { return std::make_unique<DecodingAudio>(); }

std::unique_ptr<AudioBackend> makeMixerAudio() {
    quietAlsa();
    std::string why;
    if (!openMixer(why)) {
        fw::log("Audio: %s, the game plays on without sound", why.c_str());
        fw::warn("no sound: %s; the game plays on silently", why.c_str());
        return std::make_unique<AudioBackend>();
    }
    Mix_AllocateChannels(kChannels);
    return std::make_unique<MixerAudio>();
}

}  // namespace fw
