// Sound through SDL_mixer: the window build's playback, and the headless build's
// silent backend that still decodes each sound once, so that a broken file logs
// what a player's game logs. No SDL type here.
#pragma once

#include <memory>

#include "engine/audio.h"

namespace fw {

// SDL_mixer playback of MP3 effects and music. When no audio device can be opened
// it logs one line and returns a silent backend.
std::unique_ptr<AudioBackend> makeMixerAudio();

// Headless: silent, each sound decoded once on first use by the same decoder, so
// that a broken one logs the player's line. The default when no backend is given.
std::unique_ptr<AudioBackend> makeDecodingAudio();

}  // namespace fw
