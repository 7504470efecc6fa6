// The audio front: records every request, checks files, forwards to the backend.
#include "audio.h"

#include <cstdio>
#include <vector>

#include "asset_packs.h"
#include "asset_path.h"
#include "engine.h"
#include "mp3_check.h"
#include "platform/sdl_audio.h"

namespace fw {

// Without a backend this falls back to makeDecodingAudio(), whereas setBackend() with null
// installs a plain AudioBackend.
Audio::Audio(std::string assetDir, std::unique_ptr<AudioBackend> backend)
    : dir_(std::move(assetDir)), backend_(backend ? std::move(backend) : makeDecodingAudio()) {}

Audio::~Audio() = default;

void Audio::setBackend(std::unique_ptr<AudioBackend> b) {
    backend_ = b ? std::move(b) : std::make_unique<AudioBackend>();
    // The volumes are kept here, so a backend that is swapped in starts at the current levels.
    backend_->setMusicVolume(music_.volume);
    backend_->setEffectVolume(effectVolume_);
}

// Why a file found in the folder may not go to the backend, or null (then `m` says what
// it holds). It is read whole once its size is checked: at most kMaxSoundFileBytes.
static const char* refusal(const AssetFile& f, Mp3Check& m) {
    if (!f) return f.why;
    if (f.bytes > kMaxSoundFileBytes) return "a file larger than 4 MiB";
    std::FILE* in = std::fopen(f.path.c_str(), "rb");
    if (!in) return "a file that cannot be read";
    // One byte more than stat() reported, so a file that has grown since shows up as larger. The
    // resize then trims to what was really read, so a shorter file is not padded with zeros.
    std::vector<unsigned char> bytes(f.bytes + 1);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    m = checkMp3(bytes.data(), bytes.size());  // larger by now: refused there
    return m.ok ? nullptr : m.why;
}

bool Audio::available(const std::string& file, bool effect) {
    auto it = known_.find(file);
    // The verdict is kept per name, so each file is read and logged once, and a missing one stays
    // silent even if it turns up later. Callers must therefore not ask while the file's pack is
    // still coming.
    if (it == known_.end()) {
        const AssetFile f = assetPath(dir_, file);
        Mp3Check m;
        const char* why = nullptr;
        if (f.error == AssetError::Missing) {
            fw::log("Audio: missing sound '%s'", file.c_str());
        } else if ((why = refusal(f, m)) != nullptr) {
            fw::log("Audio: '%s' is %s, it stays silent", file.c_str(), why);
        } else if (m.cut && m.promised > m.seconds) {
            fw::log("Audio: '%s' is cut short (%.2f s of its %.2f s), it plays as far as it goes", file.c_str(),
                    m.seconds, m.promised);
        } else if (m.cut) {
            fw::log("Audio: '%s' is damaged after %.2f s, it plays as far as that", file.c_str(), m.seconds);
        }
        // Length is kept apart from the verdict: the same file may be too long for an effect yet
        // fine as music.
        if (f && !why && m.seconds > kMaxEffectSeconds) tooLong_.insert(file);
        it = known_.emplace(file, f && !why).first;
    }
    if (it->second && effect && tooLong_.count(file) != 0) {
        if (refusedLong_.insert(file).second)
            fw::log("Audio: '%s' lasts longer than an effect may (%.0f s), it stays silent", file.c_str(),
                    kMaxEffectSeconds);
        return false;
    }
    return it->second;
}

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
    if (file.empty()) return;
    if (Engine::exists() && Engine::get().actingForLeftScene()) return;
    music_.name = file;
    music_.loop = loop;
    // The request is stored first, so tick() can start it once the pack is here. A newer request
    // overwrites both the name and the flag, so only the latest music is waited for.
    musicWaits_ = packState(file) == PackState::Coming;
    if (!musicWaits_ && available(file, false)) backend_->playMusic(dir_ + "/" + file, loop);
}

void Audio::tick() {
    if (!musicWaits_) return;
    const PackState s = packState(music_.name);
    if (s == PackState::Coming) return;
    // Cleared before acting on the answer, so the music is started, or given up on, just once per
    // request.
    musicWaits_ = false;
    if (s == PackState::Failed)
        fw::log("Audio: the music '%s' did not arrive, the game plays on without it", music_.name.c_str());
    else if (available(music_.name, false))
        backend_->playMusic(dir_ + "/" + music_.name, music_.loop);
}

void Audio::setBackgroundMusicVolume(float v) {
    music_.volume = v;
    backend_->setMusicVolume(v);
}

unsigned Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    if (file.empty()) return 0;
    if (Engine::exists() && Engine::get().actingForLeftScene()) return 0;
    double t = Engine::exists() ? Engine::get().time() : 0.0;
    // Recorded before the file is checked, so an effect that stays silent is in the list too.
    sounds_.push_back({t, file, loop, pitch, pan, gain});
    keepLast(sounds_, recordLimit_);
    unsigned id = nextId_++;
    // A handle of -1 marks an effect that never reached the backend; the caller still gets an id
    // for it.
    int handle = available(file, true) ? backend_->playEffect(dir_ + "/" + file, loop, pitch, pan, gain) : -1;
    // Only loops are remembered, so stopEffect() does nothing for the id of a one-shot effect.
    if (loop) looping_[id] = {file, handle};
    return id;
}

void Audio::stopEffect(unsigned id) {
    auto it = looping_.find(id);
    if (it == looping_.end()) return;
    if (it->second.handle >= 0) backend_->stopEffect(it->second.handle);
    looping_.erase(it);
}

void Audio::stopAllEffects() {
    looping_.clear();
    backend_->stopAllEffects();
}

void Audio::setEffectsVolume(float v) {
    effectVolume_ = v;
    backend_->setEffectVolume(v);
}

// Lists loops as requested, including those that are silent because their file was refused.
std::vector<std::string> Audio::loopingEffects() const {
    std::vector<std::string> out;
    for (auto& [id, p] : looping_) out.push_back(p.name);
    return out;
}

}  // namespace fw
