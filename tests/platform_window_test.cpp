// The window build without a display: it stops at once, says why, and names the
// two ways to play without one, instead of a window nobody sees.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct NoDisplay {
    const char* name;
    const char* env;   // set for the run, with DISPLAY and WAYLAND_DISPLAY unset
    const char* why;   // in the message
};
void PrintTo(const NoDisplay& c, std::ostream* os) { *os << c.name; }

class WindowWithoutDisplay : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(WindowWithoutDisplay, StopsAndSaysHowToPlayWithoutOne) {
    const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") + GetParam().env +
                            " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " + FW_FROSTWICK_BIN + " 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("frostwick: cannot open a window ("), std::string::npos) << out;
    EXPECT_NE(out.find(GetParam().why), std::string::npos) << out;
    EXPECT_NE(out.find("xvfb-run"), std::string::npos) << out;
    EXPECT_NE(out.find("--headless --script FILE"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowWithoutDisplay,
    ::testing::Values(NoDisplay{"SdlFallsBackToItsOffscreenDriver", "", "only its 'offscreen' driver"},
                      NoDisplay{"TheDriverAskedForIsMissing", "SDL_VIDEODRIVER=x11", "SDL error: "}));

}  // namespace
