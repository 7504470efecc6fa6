// Asset names checked as names first (nothing absolute, no ".."), then looked at with
// stat(), which opens nothing: only a regular file is handed on to be opened.
#include "asset_path.h"

#include <sys/stat.h>

#include "asset_packs.h"

namespace fw {

// Why `name` is not a name inside the folder, or null when it is.
static const char* outside(const std::string& name) {
    if (name.empty()) return "empty file name";
    if (name.find('\0') != std::string::npos) return "a NUL byte in the name";
    if (name[0] == '/') return "an absolute name, not one inside the asset folder";
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t end = name.find('/', at);
        if (end == std::string::npos) end = name.size();
        if (end - at == 2 && name[at] == '.' && name[at + 1] == '.')
            return "a name that climbs out of the asset folder (\"..\")";
        at = end + 1;
    }
    return nullptr;
}

AssetFile assetPath(const std::string& dir, const std::string& name) {
    AssetFile f;
    if ((f.why = outside(name)) != nullptr) {
        f.error = AssetError::Outside;
        return f;
    }
    f.why = "";
    if (AssetPacks* packs = assetPacks()) packs->opening(name);
    f.path = dir.empty() ? name : dir + "/" + name;
    struct stat st {};
    if (::stat(f.path.c_str(), &st) != 0) {
        f.error = AssetError::Missing;
        return f;
    }
    if (!S_ISREG(st.st_mode)) {
        f.error = AssetError::NotAFile;
        f.why = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file (a pipe or a device)";
        return f;
    }
    f.bytes = static_cast<std::size_t>(st.st_size);
    return f;
}

}  // namespace fw
