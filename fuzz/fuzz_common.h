// Shared by the fuzz targets: a scratch folder of this process for the input files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fwfuzz {

// The folder, made once (in memory where there is /dev/shm).
inline const std::string& scratchDir() {
    // Never freed, so that the clean-up at exit can still read it.
    static const std::string& dir = *new std::string([] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                          : std::filesystem::temp_directory_path();
        auto d = base / ("frostwick-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchDir(), ec);
        });
        return d.string();
    }());
    return dir;
}

// Writes the input as `name` in the scratch folder; returns its path.
inline std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::string path = scratchDir() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

// A broken promise of the code under test: report it as a crash.
inline void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace fwfuzz
