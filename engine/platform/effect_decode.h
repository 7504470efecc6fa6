// Effects decoded a piece at a time into the open mixer's own format, so that a
// frame can stop a decode where its time is up and go on in the next. The same
// library the mixer decodes MP3 with: libmpg123 on the desktop, dr_mp3 (linked
// from SDL_mixer) in the browser; SDL's audio stream converts, as the mixer does.
// No SDL type here.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace fw {

// The mixer's device buffer, in sample frames (sdl_audio.cpp opens it so).
constexpr int kMixerChunkSamples = 1024;

class EffectDecode {
public:
    // `file`: the MP3's bytes, whole. The mixer must be open; `maxSeconds` bounds
    // what is kept (a file that would give more fails).
    EffectDecode(std::vector<unsigned char> file, double maxSeconds);
    ~EffectDecode();
    EffectDecode(const EffectDecode&) = delete;
    EffectDecode& operator=(const EffectDecode&) = delete;

    // Decodes about `frames` more of the file's sample frames (at least one MP3
    // frame's worth); false once it has finished, well or not.
    bool step(long frames);
    // Decodes what is left.
    void finish();

    bool finished() const { return state_ != State::Decoding; }
    // The decoder would not take it (or it would be too long): why, in its words.
    // A stream that breaks off keeps what came before; one that gives nothing is empty.
    bool failed() const { return state_ == State::Failed; }
    const std::string& why() const { return why_; }
    // The file's sample frames decoded so far.
    long framesDecoded() const { return framesIn_; }
    // Bytes of samples in the mixer's format so far.
    std::size_t bytes() const { return out_.size(); }
    // The samples in the mixer's format, once finished (moved out).
    std::vector<unsigned char> take() { return std::move(out_); }

    struct Impl;  // the decoder's and the stream's state

private:
    enum class State { Decoding, Done, Failed };
    void fail(std::string why);
    void end();

    std::unique_ptr<Impl> impl_;
    State state_ = State::Decoding;
    std::string why_;
    long framesIn_ = 0;
    std::vector<unsigned char> out_;
    std::size_t maxBytes_ = 0;
};

}  // namespace fw
