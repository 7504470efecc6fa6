// Where F12's shots go: a folder made when needed, a name from the local time, and
// never over an earlier shot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/loop.h"

namespace {

namespace fs = std::filesystem;

// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kWhen = 1700000000;

// Checks how newShotPath names a shot and handles a folder that is absent, already holds shots, or
// cannot be made. SetUp pins the process's time zone to UTC and clears a scratch folder, so the
// one fixed time gives the same name on any machine. The tests then ask for paths and put files
// there themselves between calls, which is what makes the next name differ. TearDown puts the zone
// back for later tests.
class ShotPath : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        // Copied now, because setenv may change or free the text that getenv points at.
        if (tz) tz_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The process id and the test's name keep runs side by side out of each other's folder.
        dir_ = fs::temp_directory_path() / ("fwshot-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override {
        // An unset TZ differs from an empty one, so it is remembered apart and removed again.
        if (hadTz_) ::setenv("TZ", tz_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
        // With an error code a failed cleanup does not throw.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string next(const fs::path& folder) {
        std::string why;
        std::string path = fw::newShotPath(folder.string(), kWhen, why);
        EXPECT_FALSE(path.empty()) << why;
        return path;
    }

    fs::path dir_;
    bool hadTz_ = false;
    std::string tz_;
};

TEST_F(ShotPath, NamedByTheTimeInAFolderMadeWhenNeeded) {
    const fs::path folder = dir_ / "deeper" / "screenshots";
    EXPECT_EQ(next(folder), (folder / "frostwick-20231114-221320.png").string());
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(ShotPath, ShotsInTheSameSecondGetASuffixAndNoneIsWrittenOver) {
    const fs::path folder = dir_ / "screenshots";
    const std::string stem = (folder / "frostwick-20231114-221320").string();
    EXPECT_EQ(next(folder), stem + ".png");
    std::ofstream(stem + ".png") << "first";
    EXPECT_EQ(next(folder), stem + "-2.png");
    std::ofstream(stem + "-2.png") << "second";
    // A folder by that name is taken too.
    fs::create_directory(stem + "-3.png");
    EXPECT_EQ(next(folder), stem + "-4.png");
    std::ifstream first(stem + ".png");
    std::string text;
    first >> text;
    EXPECT_EQ(text, "first");
}

TEST_F(ShotPath, AFileWhereTheFolderShouldBeGivesNoPathAndSaysWhy) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "screenshots") << "a file";
    std::string why;
    EXPECT_EQ(fw::newShotPath((dir_ / "screenshots").string(), kWhen, why), "");
    EXPECT_FALSE(why.empty());
}

}  // namespace
