// Asset names resolved inside the asset folder. Every name the engine opens there
// (the game's own, and those read from data files, such as a particle definition's
// picture) goes through assetPath(): nothing absolute, no ".." part, and only
// regular files, checked before anything opens them (a FIFO or /dev/stdin would block).
#pragma once

#include <cstddef>
#include <string>

namespace fw {

enum class AssetError {
    None,
    Missing,    // nothing there (or it cannot be looked at)
    Outside,    // the name is absolute or climbs out of the folder
    NotAFile,   // a folder, a device, a FIFO, ...
};

// What assetPath() found: the path to open, its size, or why not.
struct AssetFile {
    std::string path;        // the folder and the name joined, set whenever the name is inside
    std::size_t bytes = 0;   // the file's size, for a regular file
    AssetError error = AssetError::None;
    const char* why = "";    // for Outside and NotAFile: what the name or file is
    explicit operator bool() const { return error == AssetError::None; }
};

// `name` inside the folder `dir` (or the working folder when `dir` is empty). A name is
// outside when it is empty, absolute, holds a NUL, or has a ".." part.
AssetFile assetPath(const std::string& dir, const std::string& name);

}  // namespace fw
