// The audio front: records every request, checks files, forwards to the backend.
#include "audio.h"

#include <sys/stat.h>

#include "engine.h"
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

bool Audio::available(const std::string& file) {
    auto it = known_.find(file);
    if (it != known_.end()) return it->second;
    struct stat st {};
    bool ok = ::stat((dir_ + "/" + file).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) fw::log("Audio: missing sound '%s'", file.c_str());
    known_[file] = ok;
    return ok;
}

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
    if (file.empty()) return;
    if (Engine::exists() && Engine::get().actingForLeftScene()) return;
    music_.name = file;
    music_.loop = loop;
    if (available(file)) backend_->playMusic(dir_ + "/" + file, loop);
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
    int handle = available(file) ? backend_->playEffect(dir_ + "/" + file, loop, pitch, pan, gain) : -1;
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
