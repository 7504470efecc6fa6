// Audio: background music and sound effects by file name, with the volumes.
// Every request is recorded (for the replay dump); a backend plays them.
// The empty name plays nothing and reports nothing; a missing file is logged
// once and stays silent; without a device the game simply runs silent.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fw {

// A sound file's bytes, whole, read a piece at a time (at most kMaxSoundFileBytes and one
// more, so that a larger file is seen to be so); false when it cannot be opened.
bool readSoundFile(const std::string& path, std::vector<unsigned char>& bytes);

// What actually makes sound. The null backend is silent.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void playMusic(const std::string& path, bool loop) { (void)path; (void)loop; }
    virtual void setMusicVolume(float v) { (void)v; }
    // The bytes of the effect the next playEffect() plays, whole, as the front read and
    // checked them: a backend that would read the file for that play uses them instead.
    // Given only when just read; dropped by default.
    virtual void takeEffectBytes(const std::string& path, std::vector<unsigned char> bytes) {
        (void)path; (void)bytes;
    }
    // Returns a channel handle, or -1 when nothing could be played.
    virtual int playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
        (void)path; (void)loop; (void)pitch; (void)pan; (void)gain;
        return -1;
    }
    virtual void stopEffect(int handle) { (void)handle; }
    virtual void stopAllEffects() {}
    // For effects started from now on: one that plays keeps the volume it started with.
    virtual void setEffectVolume(float v) { (void)v; }

    // Decoding effects ahead of their first play: a backend that does says so, and decodes
    // for about `seconds` a call, returning the time it took. It takes its files from
    // `next`, one when it is ready to set up a decode (a piece of its own): each call of
    // `next` reads and checks at most one file and gives its path and bytes, the path
    // empty when that file stays silent; false when there is none to give now.
    struct AheadFile {
        std::string path;
        std::vector<unsigned char> bytes;  // the file whole
    };
    using NextAhead = std::function<bool(AheadFile&)>;
    virtual bool decodesAhead() const { return false; }
    virtual double decodeFor(double seconds, const NextAhead& next) { (void)seconds; (void)next; return 0; }
    struct AheadStats {
        int ready = 0;           // effects decoded ahead, whole before their first play
        int finishedOnPlay = 0;  // begun ahead, finished when asked for
        int decodedOnPlay = 0;   // not begun when asked for
        int setUp = 0;           // taken ahead, their decoders set up
        std::size_t heldBytes = 0;  // decoded samples held
        double longestPiece = 0;    // seconds, of the pieces decoded ahead
        double framesPerSecond = 0; // the decode's speed as last measured
    };
    virtual AheadStats aheadStats() const { return {}; }
};

struct SoundRecord {
    double t;
    std::string name;
    bool loop;
    float pitch, pan, gain;
};

struct MusicState {
    std::string name;
    bool loop = false;
    float volume = 1.0f;
};

// A file reaches the backend only once its bytes passed as an MP3 (mp3_check.h): any
// other file is logged once and stays silent, one cut short is logged once and plays
// as far as it goes, an effect longer than kMaxEffectSeconds stays silent. A scene the
// game has left starts nothing (Engine::actingForLeftScene()).
class Audio {
public:
    Audio(std::string assetDir, std::unique_ptr<AudioBackend> backend);
    ~Audio();

    void playBackgroundMusic(const std::string& file, bool loop = true);
    void setBackgroundMusicVolume(float v);
    float getBackgroundMusicVolume() const { return music_.volume; }

    // Returns an id for stopEffect (0 for none).
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                        float pan = 0.0f, float gain = 1.0f);
    void stopEffect(unsigned id);
    void stopAllEffects();
    // The volume of effects started from now on.
    void setEffectsVolume(float v);
    float getEffectsVolume() const { return effectVolume_; }

    const std::deque<SoundRecord>& sounds() const { return sounds_; }
    // The most recent effects kept in sounds() (0: every one).
    void setRecordLimit(std::size_t n) { recordLimit_ = n; }
    const MusicState& music() const { return music_; }
    // Names of looped effects started and not stopped yet.
    std::vector<std::string> loopingEffects() const;

    void setBackend(std::unique_ptr<AudioBackend> b);
    // Each tick: music asked for while its pack was coming (the browser) starts once it is here.
    void tick();
    // Effects decoded ahead (backends that do), in the play's order, those whose pack is
    // here and whose file passed, for about `seconds`; returns the time taken. A file is
    // read and checked when the backend takes it, and its bytes go on to the decode.
    double decodeAhead(double seconds);
    // The order, by default the play's (the sounds of the browser's packs, the music's aside).
    void setAheadOrder(std::vector<std::string> files) { order_ = std::move(files), next_ = 0; }
    // What decodeAhead() gets a frame when the loop does not share out the frame's time.
    static constexpr double kAheadSeconds = 0.002;
    AudioBackend& backend() { return *backend_; }

    // An effect lasts at most this long: it is decoded whole before it plays.
    static constexpr double kMaxEffectSeconds = 60;

private:
    // What the file's bytes say, worked out once; `line` is logged on its first play.
    struct Verdict {
        bool ok = false, tooLong = false, logged = false;
        std::string line;
    };
    // `bytes`, when given, gets the file's bytes if they were read now and passed.
    Verdict& verdict(const std::string& file, std::vector<unsigned char>* bytes = nullptr);
    // The file may go to the backend (logged once when not).
    bool available(const std::string& file, bool effect, std::vector<unsigned char>* bytes = nullptr);
    // The next file of order_ for the backend to decode ahead (AudioBackend::decodeFor).
    bool nextAhead(AudioBackend::AheadFile& f);
    bool musicWaits_ = false;  // music_ waits for its pack, or for its file's check
    int musicHereTicks_ = 0;   // ticks its pack has been here unchecked
    static constexpr int kMusicCheckTicks = 60;

    std::string dir_;
    std::unique_ptr<AudioBackend> backend_;
    std::deque<SoundRecord> sounds_;
    std::size_t recordLimit_ = 0;
    MusicState music_;
    float effectVolume_ = 1.0f;
    unsigned nextId_ = 1;
    struct Playing { std::string name; int handle; };
    std::map<unsigned, Playing> looping_;
    std::map<std::string, Verdict> known_;
    std::set<std::string> refusedLong_;  // as an effect
    std::vector<std::string> order_;
    std::size_t next_ = 0;  // order_'s next to look at for the backend
};

}  // namespace fw
