// The audio front: records every request, checks files, forwards to the backend.
#include "audio.h"

#include <cstdio>
#include <vector>

#include "asset_path.h"
#include "engine.h"
#include "mp3_check.h"
#include "platform/sdl_audio.h"

namespace fw {

Audio::Audio(std::string assetDir, std::unique_ptr<AudioBackend> backend)
    : dir_(std::move(assetDir)), backend_(backend ? std::move(backend) : makeDecodingAudio()) {}

Audio::~Audio() = default;

void Audio::setBackend(std::unique_ptr<AudioBackend> b) {
    backend_ = b ? std::move(b) : std::make_unique<AudioBackend>();
    backend_->setMusicVolume(music_.volume);
    backend_->setEffectVolume(effectVolume_);
}

// The file's bytes, read whole (it is small: checked against the limit first).
static bool readSound(const AssetFile& f, std::vector<unsigned char>& bytes) {
    std::FILE* in = std::fopen(f.path.c_str(), "rb");
    if (!in) return false;
    bytes.resize(f.bytes + 1);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    return true;
}

bool Audio::available(const std::string& file, bool effect, std::string& path) {
    auto it = known_.find(file);
    if (it == known_.end()) {
        Checked c;
        const AssetFile f = assetPath(dir_, file);
        std::vector<unsigned char> bytes;
        if (f.error == AssetError::Missing) {
            fw::log("Audio: missing sound '%s'", file.c_str());
        } else if (!f) {
            fw::log("Audio: '%s' is %s, it stays silent", file.c_str(), f.why.c_str());
        } else if (f.bytes > kMaxSoundFileBytes) {
            fw::log("Audio: '%s' is a file larger than 4 MiB, it stays silent", file.c_str());
        } else if (!readSound(f, bytes) || bytes.size() > kMaxSoundFileBytes) {
            fw::log("Audio: '%s' cannot be read, it stays silent", file.c_str());
        } else if (const Mp3Check m = checkMp3(bytes.data(), bytes.size()); !m.ok) {
            fw::log("Audio: '%s' is %s, it stays silent", file.c_str(), m.why.c_str());
        } else {
            c.ok = true;
            c.seconds = m.seconds;
            c.path = f.path;
            if (m.cut && m.promised > m.seconds)
                fw::log("Audio: '%s' is cut short (%.2f s of its %.2f s), it plays as far as it goes", file.c_str(),
                        m.seconds, m.promised);
            else if (m.cut)
                fw::log("Audio: '%s' is damaged after %.2f s, it plays as far as that", file.c_str(), m.seconds);
        }
        it = known_.emplace(file, std::move(c)).first;
    }
    Checked& c = it->second;
    if (c.ok && effect && c.seconds > kMaxEffectSeconds) {
        if (!c.longLogged)
            fw::log("Audio: '%s' lasts %.0f s, longer than an effect may (%.0f s), it stays silent", file.c_str(),
                    c.seconds, kMaxEffectSeconds);
        c.longLogged = true;
        return false;
    }
    path = c.path;
    return c.ok;
}

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
    if (file.empty()) return;
    if (Engine::exists() && Engine::get().actingForLeftScene()) return;
    music_.name = file;
    music_.loop = loop;
    std::string path;
    if (available(file, false, path)) backend_->playMusic(path, loop);
}

void Audio::setBackgroundMusicVolume(float v) {
    music_.volume = v;
    backend_->setMusicVolume(v);
}

unsigned Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    if (file.empty()) return 0;
    if (Engine::exists() && Engine::get().actingForLeftScene()) return 0;
    double t = Engine::exists() ? Engine::get().time() : 0.0;
    sounds_.push_back({t, file, loop, pitch, pan, gain});
    keepLast(sounds_, recordLimit_);
    unsigned id = nextId_++;
    std::string path;
    int handle = available(file, true, path) ? backend_->playEffect(path, loop, pitch, pan, gain) : -1;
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

std::vector<std::string> Audio::loopingEffects() const {
    std::vector<std::string> out;
    for (auto& [id, p] : looping_) out.push_back(p.name);
    return out;
}

}  // namespace fw
