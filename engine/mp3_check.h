// MP3 files checked from their bytes before any decoder sees them: an ID3 tag or a
// frame's sync first, then every frame header walked to the end, which gives the
// sound's length and whether it is all there. Only MPEG audio layer III is taken.
#pragma once

#include <cstddef>

namespace fw {

struct Mp3Check {
    bool ok = false;       // an MP3 a decoder may be given
    const char* why = "";  // when not ok: what the file is instead
    double seconds = 0;    // the frames there, in seconds
    // Frames are missing: the file ends inside one, its stream breaks off, or its
    // encoder's header counts more than there are. It plays as far as it goes.
    bool cut = false;
    double promised = 0;   // the length the encoder's header gives (0: none)
};

// Files larger than this are not read (the game's largest sound is 250 KB).
constexpr std::size_t kMaxSoundFileBytes = std::size_t(4) << 20;

Mp3Check checkMp3(const unsigned char* bytes, std::size_t n);

}  // namespace fw
