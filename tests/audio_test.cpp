// The SDL_mixer backend on SDL's dummy audio driver: what reaches the mixer's channels.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/backend.h"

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

}  // namespace
