#pragma once
// Every file the game reads goes through here, on SDL_RWops: plain files on
// the desktop; on a phone a relative path names a file inside the package,
// which is not a file at all. Screenshots and recordings are written, not
// read, and stay plain files.

#include <string>

#include "platform/core/asset_reader.h"

namespace game {

// Reads the file at `path` whole. On failure `error` is "PATH: reason" and
// `missing`, if given, says whether the file simply is not there.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error,
                   bool* missing = nullptr);

// The assets in folder `root`; an empty `root` means the package's own
// assets (a phone). In a folder, a file that resolves outside it (through a
// symlink) is refused, as is anything that is not a regular file.
plat::AssetReaderPtr OpenAssets(const std::string& root);

// `root`/`file`, or `file` alone for the package's assets.
std::string AssetPath(const std::string& root, const std::string& file);

// Where the assets are when no --assets is given: GAME_ASSETS if set, else
// `assets` beside the executable (a build folder), else share/physics_gags/
// assets beside its bin/ (an installed copy). On a phone, the package ("").
// With none found, the first place looked, so the error names it.
std::string FindAssets();

// True when `root` can be read as assets (the package's always can).
bool AssetsExist(const std::string& root);

}  // namespace game
