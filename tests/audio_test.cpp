// The SDL_mixer backend on SDL's dummy audio driver: what reaches the mixer's channels.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/engine.h"
#include "engine/platform/effect_decode.h"
#include "engine/platform/sdl_audio.h"

namespace {

// A scratch folder of its own, gone with it (a failed assertion included).
class Scratch_Dir {
public:
    explicit Scratch_Dir(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~Scratch_Dir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch_Dir(const Scratch_Dir&) = delete;
    Scratch_Dir& operator=(const Scratch_Dir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Volumes of the channels that are playing now.
std::vector<int> Playing_Volumes() {
    std::vector<int> out;
    for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
        if (Mix_Playing(ch)) out.push_back(Mix_Volume(ch, -1));
    return out;
}

TEST(MixerAudio, AnEffectKeepsTheVolumeItStartedWith) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto audio = fw::makeMixerAudio();
    ASSERT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "SDL's dummy audio driver did not open";
    const std::string tap = std::string(FW_TEST_ASSETS) + "/tap button.mp3";

    ASSERT_GE(audio->playEffect(tap, true, 1, 0, 1), 0);
    EXPECT_EQ(Playing_Volumes(), std::vector<int>{MIX_MAX_VOLUME});
    audio->setEffectVolume(0);
    EXPECT_EQ(Playing_Volumes(), std::vector<int>{MIX_MAX_VOLUME}) << "switching off does not cut it";
    ASSERT_GE(audio->playEffect(tap, true, 1, 0, 1), 0);
    audio->setEffectVolume(1);
    std::vector<int> both = Playing_Volumes();
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<int>{0, MIX_MAX_VOLUME})) << "switching on does not raise the silent one";
    audio->stopAllEffects();
}

// Gains and pans that are not numbers (or far out) play silent or centred, clamped.
TEST(MixerAudio, AbsurdGainAndPanAreClamped) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto audio = fw::makeMixerAudio();
    ASSERT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "SDL's dummy audio driver did not open";
    const std::string tap = std::string(FW_TEST_ASSETS) + "/tap button.mp3";
    struct Case {
        float gain, pan;
        int volume;
    };
    const Case cases[] = {{NAN, NAN, 0}, {INFINITY, -INFINITY, MIX_MAX_VOLUME}, {-1e30f, 1e30f, 0}, {1e30f, NAN, MIX_MAX_VOLUME}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gain) + " " + std::to_string(c.pan));
        ASSERT_GE(audio->playEffect(tap, true, 1, c.pan, c.gain), 0);
        EXPECT_EQ(Playing_Volumes(), std::vector<int>{c.volume});
        audio->stopAllEffects();
    }
}

// Headless, a sound that will not play logs the player's line once, on first
// use; a good one logs nothing; nothing plays.
TEST(HeadlessAudio, ABrokenSoundLogsThePlayersLineOnce) {
    namespace fs = std::filesystem;
    const Scratch_Dir scratch("fw-audio");
    const fs::path& dir = scratch.path();
    std::ofstream(dir / "garbage.mp3", std::ios::binary) << "not a sound";
    std::ofstream(dir / "empty.mp3", std::ios::binary);
    fs::copy_file(std::string(FW_TEST_ASSETS) + "/tap button.mp3", dir / "tap.mp3", fs::copy_options::overwrite_existing);
    fw::EngineConfig cfg;
    cfg.assetDir = dir.string();
    {
        fw::Engine e(cfg);
        auto count = [&](const std::string& needle) {
            int n = 0;
            for (const auto& l : e.logger().lines()) n += l.text.find(needle) != std::string::npos;
            return n;
        };
        for (int i = 0; i < 3; ++i) {
            e.audio().playEffect("garbage.mp3");
            e.audio().playEffect("empty.mp3", true);
            e.audio().playEffect("tap.mp3");
            e.audio().playBackgroundMusic("garbage.mp3");
        }
        // Neither reaches the decoder: the file is looked at first, once, whatever plays it.
        EXPECT_EQ(count("Audio: 'garbage.mp3' is not an MP3 file, it stays silent"), 1);
        EXPECT_EQ(count("garbage.mp3"), 1);
        EXPECT_EQ(count("Audio: 'empty.mp3' is not an MP3 file, it stays silent"), 1);
        EXPECT_EQ(count("tap.mp3"), 0);
        EXPECT_EQ(e.audio().sounds().size(), 9u);
        EXPECT_EQ(e.audio().loopingEffects().size(), 3u);
    }
}

// The samples Mix_LoadWAV_RW gives for these bytes; `ok` false when it gives no chunk.
std::vector<unsigned char> Mixer_Samples(const std::vector<unsigned char>& bytes, bool* ok = nullptr) {
    // Closed here: on some failures SDL_mixer would not close it.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* c = Mix_LoadWAV_RW(rw, 0);
    SDL_RWclose(rw);
    if (ok) *ok = c != nullptr;
    if (!c) return {};
    std::vector<unsigned char> out(c->abuf, c->abuf + c->alen);
    Mix_FreeChunk(c);
    return out;
}

std::vector<unsigned char> File_Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every sound of the game, whole and cut short, decoded in pieces of several sizes: the
// samples are Mix_LoadWAV_RW's, byte for byte, and a file it cannot decode fails here too.
TEST(EffectDecode, GivesTheMixersSamplesForEverySound) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto audio = fw::makeMixerAudio();
    ASSERT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "SDL's dummy audio driver did not open";
    struct Cut {
        const char* name;
        double keep;  // of the file's bytes
    };
    const Cut cuts[] = {{"whole", 1.0}, {"half", 0.5}, {"its first bytes", 0.002}};
    const long pieces[] = {1, 1152, 5000, 1 << 20};
    int sounds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FW_TEST_ASSETS)) {
        if (entry.path().extension() != ".mp3") continue;
        ++sounds;
        const std::vector<unsigned char> file = File_Bytes(entry.path());
        for (const Cut& cut : cuts) {
            const std::vector<unsigned char> bytes(file.begin(), file.begin() + static_cast<long>(file.size() * cut.keep));
            bool decodes = false;
            const std::vector<unsigned char> want = Mixer_Samples(bytes, &decodes);
            for (long piece : pieces) {
                SCOPED_TRACE(entry.path().filename().string() + ", " + cut.name + ", pieces of " + std::to_string(piece));
                fw::EffectDecode d(bytes, 3600);
                int steps = 0;
                while (d.step(piece)) ++steps;
                ASSERT_TRUE(d.finished());
                EXPECT_EQ(d.failed(), !decodes) << d.why();
                const std::size_t got = d.bytes();
                EXPECT_TRUE(d.take() == want) << got << " bytes against the mixer's " << want.size();
                if (piece == 1152 && cut.keep == 1.0) {
                    EXPECT_GT(steps, 0) << "decoded at one go";
                }
            }
        }
    }
    EXPECT_GT(sounds, 0) << "no sounds in " << FW_TEST_ASSETS;
}

// Files no decoder takes, or one longer than it may keep, fail with a reason; nothing
// is held and nothing hangs.
TEST(EffectDecode, FailsWithAReasonOnBadFiles) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto audio = fw::makeMixerAudio();
    ASSERT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "SDL's dummy audio driver did not open";
    const std::vector<unsigned char> tap = File_Bytes(std::string(FW_TEST_ASSETS) + "/tap button.mp3");
    std::vector<unsigned char> noise(20000);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>((i * 7919u) >> 3);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        double maxSeconds;
    };
    const Case cases[] = {
        {"empty", {}, 60},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'}, 60},
        {"noise", noise, 60},
        {"longer than it may be", tap, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::EffectDecode d(c.bytes, c.maxSeconds);
        d.finish();
        EXPECT_TRUE(d.failed());
        EXPECT_FALSE(d.why().empty());
        EXPECT_EQ(d.bytes(), 0u);
    }
}

// Effects taken ahead are decoded within the time given, a piece a call, from the bytes
// given (their paths lead nowhere), and play from what was decoded; one asked for before
// it is done is finished then; one never taken is read when played.
TEST(MixerAudio, DecodesEffectsAheadInPieces) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto audio = fw::makeMixerAudio();
    ASSERT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "SDL's dummy audio driver did not open";
    ASSERT_TRUE(audio->decodesAhead());
    const std::string dir = FW_TEST_ASSETS, nowhere = "/no such folder/";
    const std::vector<std::string> names = {"7reset.mp3", "tap button.mp3", "crack egg.mp3", "tap button.mp3"};
    std::size_t given = 0;
    const auto next = [&](fw::AudioBackend::AheadFile& f) {
        if (given == names.size()) return false;
        f.path = nowhere + names[given];
        f.bytes = File_Bytes(dir + "/" + names[given++]);
        return true;
    };
    // Each call sets up one file at most, its piece of the call.
    audio->decodeFor(1e-9, next);
    EXPECT_EQ(audio->aheadStats().setUp, 1);
    // The first call's pieces are the smallest: the 2.5 s sound is not done in one.
    audio->decodeFor(1e-9, next);
    EXPECT_EQ(audio->aheadStats().setUp, 1);
    EXPECT_EQ(audio->aheadStats().ready, 0);
    for (int i = 0; i < 10000 && audio->aheadStats().ready < 2; ++i) audio->decodeFor(1e-9, next);  // a piece a call
    EXPECT_EQ(audio->aheadStats().ready, 2) << "the first two, in the order given";
    audio->decodeFor(1e-9, next);
    EXPECT_EQ(audio->aheadStats().setUp, 3);
    ASSERT_GE(audio->playEffect(nowhere + "crack egg.mp3", false, 1, 0, 1), 0) << "asked for before it was done";
    ASSERT_GE(audio->playEffect(nowhere + "7reset.mp3", false, 1, 0, 1), 0);
    const std::string wood = dir + "/Pour water.mp3";
    ASSERT_GE(audio->playEffect(wood, false, 1, 0, 1), 0) << "never taken";
    for (int i = 0; i < 10; ++i) audio->decodeFor(1, next);
    EXPECT_EQ(audio->aheadStats().setUp, 3) << "the same file given again is not set up again";
    const fw::AudioBackend::AheadStats s = audio->aheadStats();
    EXPECT_EQ(s.ready, 2);
    EXPECT_EQ(s.finishedOnPlay, 1);
    EXPECT_EQ(s.decodedOnPlay, 1);
    std::size_t held = 0;
    for (const char* name : {"7reset.mp3", "tap button.mp3", "crack egg.mp3", "Pour water.mp3"})
        held += Mixer_Samples(File_Bytes(dir + "/" + name)).size();
    EXPECT_EQ(s.heldBytes, held);
    audio->stopAllEffects();
}

// Opens of the files in a folder, by name, as the system saw them.
class Opens {
public:
    explicit Opens(const std::filesystem::path& dir) : fd_(inotify_init1(IN_NONBLOCK)) {
        // Closes too: two opens in a row not yet read would be told as one.
        if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_CLOSE);
    }
    ~Opens() {
        if (fd_ >= 0) ::close(fd_);
    }
    Opens(const Opens&) = delete;
    Opens& operator=(const Opens&) = delete;
    bool watching() const { return fd_ >= 0; }
    // Those since the last call.
    std::map<std::string, int> take() {
        std::map<std::string, int> out;
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(p);
                if (ev->len > 0 && (ev->mask & IN_OPEN)) ++out[ev->name];
                p += sizeof(inotify_event) + ev->len;
            }
        return out;
    }

private:
    int fd_;
};

// An effect's file is opened once, by its check, whichever comes first, its decode ahead
// or a play; the samples played are those of the whole file.
TEST(MixerAudio, AnEffectsFileIsReadOnce) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    namespace fs = std::filesystem;
    const Scratch_Dir scratch("fw-once");
    const fs::path& dir = scratch.path();
    // Larger than a piece of the read.
    fs::copy_file(std::string(FW_TEST_ASSETS) + "/Pour water.mp3", dir / "pour.mp3", fs::copy_options::overwrite_existing);
    fw::EngineConfig cfg;
    cfg.assetDir = dir.string();
    enum class Ahead { Whole, Begun, After, None };
    struct Case {
        const char* name;
        bool window;
        Ahead ahead;
    };
    const Case cases[] = {
        {"decoded ahead, then played", true, Ahead::Whole},
        {"played while decoding ahead", true, Ahead::Begun},
        {"played before its turn", true, Ahead::After},
        {"headless", false, Ahead::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::Engine e(cfg, c.window ? fw::makeMixerAudio() : nullptr);
        if (c.window) {
            ASSERT_TRUE(e.audio().backend().decodesAhead()) << "SDL's dummy audio driver did not open";
        }
        e.audio().setAheadOrder({"pour.mp3"});
        Opens opens(dir);
        ASSERT_TRUE(opens.watching());
        const auto stats = [&] { return e.audio().backend().aheadStats(); };
        if (c.ahead == Ahead::Whole)
            for (int i = 0; i < 10000 && stats().ready < 1; ++i) e.audio().decodeAhead(1e-4);
        if (c.ahead == Ahead::Begun) {
            e.audio().decodeAhead(1e-4);  // its set-up, the first piece, and a piece of its decode
            ASSERT_EQ(stats().setUp, 1);
        }
        for (int i = 0; i < 2; ++i) e.audio().playEffect("pour.mp3", true);
        if (c.ahead == Ahead::After) e.audio().decodeAhead(10);
        EXPECT_EQ(opens.take()["pour.mp3"], 1);
        if (c.window) {
            const std::vector<unsigned char> want = Mixer_Samples(File_Bytes(dir / "pour.mp3"));
            EXPECT_EQ(stats().finishedOnPlay, c.ahead == Ahead::Begun ? 1 : 0);
            int playing = 0;
            for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch) {
                if (!Mix_Playing(ch)) continue;
                ++playing;
                const Mix_Chunk* chunk = Mix_GetChunk(ch);
                ASSERT_NE(chunk, nullptr);
                EXPECT_TRUE(std::vector<unsigned char>(chunk->abuf, chunk->abuf + chunk->alen) == want)
                    << chunk->alen << " bytes against the file's " << want.size();
            }
            EXPECT_EQ(playing, 2);
        }
        e.audio().stopAllEffects();
    }
}

// The log's lines about sounds, each decoder's own words (in brackets) left out.
std::vector<std::string> Sound_Lines(fw::Engine& e) {
    std::vector<std::string> out;
    for (const auto& l : e.logger().lines()) {
        if (l.text.rfind("Audio: ", 0) != 0) continue;
        std::string t = l.text;
        const std::size_t open = t.find(" ("), close = t.rfind(')');
        if (t.find("cannot decode") != std::string::npos && open != std::string::npos && close > open)
            t.erase(open, close - open + 1);
        out.push_back(t);
    }
    return out;
}

// Damaged sounds whose frame headers all pass (so they reach a decoder), and whole ones:
// the window's mixer, decoding ahead or when first played, logs what the headless build
// logs, once, and nothing hangs or crashes.
TEST(MixerAudio, DamagedSoundsLogWhatTheHeadlessBuildLogs) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    namespace fs = std::filesystem;
    const Scratch_Dir scratch("fw-damaged");
    const fs::path& dir = scratch.path();
    const std::vector<unsigned char> tap = File_Bytes(std::string(FW_TEST_ASSETS) + "/tap button.mp3");
    const std::vector<unsigned char> reset = File_Bytes(std::string(FW_TEST_ASSETS) + "/7reset.mp3");
    // Every frame's data scrambled or zeroed, its header kept.
    auto frames = [](std::vector<unsigned char> b, unsigned char fill, bool scramble) {
        for (std::size_t i = 0; i + 4 < b.size(); ++i) {
            if (b[i] == 0xFF && (b[i + 1] & 0xE0) == 0xE0) {
                i += 3;
                continue;
            }
            b[i] = scramble ? static_cast<unsigned char>(b[i] * 31u + i) : fill;
        }
        return b;
    };
    struct File {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const File files[] = {
        {"whole.mp3", tap},
        {"half.mp3", std::vector<unsigned char>(reset.begin(), reset.begin() + static_cast<long>(reset.size() / 2))},
        {"zeroed.mp3", frames(tap, 0, false)},
        {"ones.mp3", frames(reset, 0xFF, false)},
        {"scrambled.mp3", frames(reset, 0, true)},
    };
    std::vector<std::string> order;
    for (const File& f : files) {
        std::ofstream(dir / f.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        order.push_back(f.name);
    }
    fw::EngineConfig cfg;
    cfg.assetDir = dir.string();
    std::vector<std::string> headless;
    {
        fw::Engine e(cfg);
        for (int i = 0; i < 2; ++i)
            for (const File& f : files) e.audio().playEffect(f.name);
        headless = Sound_Lines(e);
    }
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "decoded ahead" : "decoded when played");
        fw::Engine e(cfg, fw::makeMixerAudio());
        ASSERT_TRUE(e.audio().backend().decodesAhead()) << "SDL's dummy audio driver did not open";
        e.audio().setAheadOrder(order);
        if (ahead) {
            // Slices too short for a piece still do one each: the first file gets ready.
            int calls = 0;
            for (; calls < 100000 && e.audio().backend().aheadStats().ready < 1; ++calls) e.audio().decodeAhead(1e-6);
            EXPECT_LT(calls, 100000) << "the smallest slices never got a file ready";
            e.audio().decodeAhead(10);
        }
        for (int i = 0; i < 2; ++i)
            for (const File& f : files) e.audio().playEffect(f.name);
        EXPECT_EQ(Sound_Lines(e), headless);
        const fw::AudioBackend::AheadStats s = e.audio().backend().aheadStats();
        EXPECT_EQ(s.decodedOnPlay, ahead ? 0 : static_cast<int>(std::size(files)));
        e.audio().stopAllEffects();
    }
}

}  // namespace
