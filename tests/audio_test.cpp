// The SDL_mixer backend on SDL's dummy audio driver: what reaches the mixer's channels.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/engine.h"
#include "engine/platform/sdl_audio.h"

namespace {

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
    const fs::path dir = fs::temp_directory_path() / ("fw-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir);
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
    fs::remove_all(dir);
}

}  // namespace
