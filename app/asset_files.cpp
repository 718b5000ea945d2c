#include "app/asset_files.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace game {

namespace fs = std::filesystem;

namespace {

#ifdef __EMSCRIPTEN__
// Under node the game's files are the machine's, beside game.js; in a page
// they are packed in at the root of its own file system.
EM_JS(int, ScriptFolder, (char* out, int size), {
  var dir = (typeof ENVIRONMENT_IS_NODE !== 'undefined' && ENVIRONMENT_IS_NODE) ? scriptDirectory : '/';
  stringToUTF8(dir, out, size);
  return lengthBytesUTF8(dir) < size;
});
#endif

// weakly_canonical keeps a trailing separator as an empty last element,
// which would make "root/" look like it does not contain "root/x".
fs::path Canonical(const fs::path& p, std::error_code& ec) {
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  if (!c.empty() && c.filename().empty()) c = c.parent_path();
  return c;
}

bool IsInside(const fs::path& root, const fs::path& p) {
  auto r = root.begin();
  auto q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (q == p.end() || *r != *q) return false;
  }
  return q != p.end();
}

// The reason alone, without the path ReadWholeFile puts in front.
std::string Reason(const std::string& error, const std::string& path) {
  const std::string prefix = path + ": ";
  return error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
}

class FolderReader : public plat::AssetReader {
 public:
  explicit FolderReader(std::string root) : root_(std::move(root)) {}

  Status Read(const std::string& file, std::string& bytes, std::string& error) const override {
    std::string path = file;
    if (!root_.empty()) {
      std::error_code ec;
      const fs::path root = Canonical(root_, ec);
      if (ec) {
        error = "assets folder " + root_ + ": " + ec.message();
        return Status::kFailed;
      }
      const fs::path p = Canonical(root / file, ec);
      if (ec || !IsInside(root, p)) {
        error = "leads outside the assets folder";
        return Status::kFailed;
      }
      const fs::file_status st = fs::status(p, ec);
      if (!fs::exists(st)) {
        error = "file not found";
        return Status::kMissing;
      }
      if (!fs::is_regular_file(st)) {
        error = "not a regular file";
        return Status::kFailed;
      }
      path = p.string();
    }
    bool missing = false;
    if (ReadWholeFile(path, bytes, error, &missing)) return Status::kRead;
    error = missing ? "file not found" : Reason(error, path);
    return missing ? Status::kMissing : Status::kFailed;
  }

  std::vector<std::string> List(const std::string& folder) const override {
    std::vector<std::string> names;
    if (root_.empty()) return names;  // a package cannot be listed
    std::error_code ec;
    // The error-code forms throughout: a folder that changes or cannot be
    // read mid-listing shortens the list instead of throwing.
    fs::directory_iterator it(fs::path(root_) / folder, ec);
    const fs::path root = Canonical(root_, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      // Only what Read would accept: regular files that stay inside.
      std::error_code fileEc;
      const fs::path p = Canonical(it->path(), fileEc);
      if (fileEc || !IsInside(root, p) || !fs::is_regular_file(p, fileEc)) continue;
      names.push_back(it->path().filename().string());
    }
    return names;
  }

 private:
  std::string root_;
};

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error, bool* missing) {
  if (missing) *missing = false;
  errno = 0;
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) {
#ifdef __ANDROID__
    const bool absent = true;  // the package's asset manager says no more than that
#else
    const bool absent = errno == ENOENT || errno == ENOTDIR;
#endif
    if (missing) *missing = absent;
    error = path + (absent ? ": file not found" : ": cannot open (" + std::string(SDL_GetError()) + ")");
    return false;
  }
  std::string out;
  const Sint64 size = SDL_RWsize(rw);
  if (size > 0) out.reserve(static_cast<size_t>(size));
  char chunk[64 * 1024];
  size_t got = 0;
  while ((got = SDL_RWread(rw, chunk, 1, sizeof chunk)) > 0) out.append(chunk, got);
  SDL_RWclose(rw);
  // A read that stops short of the size the stream gave is a failed read
  // (a folder opened as a file lands here too). SDL's error text is asked
  // for only then: on a thread SDL did not start (the window's step worker
  // reads templates), asking makes SDL keep a buffer for that thread that
  // it never frees.
  if (size >= 0 && static_cast<Sint64>(out.size()) != size) {
    const std::string sdlError = SDL_GetError();
    error = path + ": cannot read file" + (sdlError.empty() ? "" : " (" + sdlError + ")");
    return false;
  }
  bytes = std::move(out);
  return true;
}

plat::AssetReaderPtr OpenAssets(const std::string& root) { return std::make_shared<FolderReader>(root); }

std::string AssetPath(const std::string& root, const std::string& file) {
  return root.empty() ? file : root + "/" + file;
}

std::string FindAssets() {
  if (const char* env = std::getenv("GAME_ASSETS"); env && *env) return env;
#ifdef __ANDROID__
  return "";
#else
  std::string base = "./";
#ifdef __EMSCRIPTEN__
  char folder[4096];
  if (ScriptFolder(folder, sizeof(folder))) base = folder;
#else
  if (char* b = SDL_GetBasePath()) {
    base = b;
    SDL_free(b);
  }
#endif
  const std::string places[] = {base + "assets", base + "../share/physics_gags/assets"};
  std::error_code ec;
  for (const std::string& p : places)
    if (fs::is_directory(p, ec)) return fs::path(p).lexically_normal().string();
  return places[0];
#endif
}

bool AssetsExist(const std::string& root) {
  std::error_code ec;
  return root.empty() || fs::is_directory(root, ec);
}

}  // namespace game
