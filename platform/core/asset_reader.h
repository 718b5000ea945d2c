#pragma once
// Where the game's files come from: a folder on the desktop, the package's
// own assets on a phone. The engine layer reads every asset through this;
// the app supplies the implementation, so the engine never learns which.

#include <memory>
#include <string>
#include <vector>

namespace plat {

class AssetReader {
 public:
  virtual ~AssetReader() = default;

  enum class Status { kRead, kMissing, kFailed };
  // Reads the file at `path` ('/'-separated, relative to the assets, its
  // names already checked) whole into `bytes`. kMissing and kFailed set
  // `error` to a short reason ("file not found", "not a regular file", ...);
  // callers put the path in front.
  virtual Status Read(const std::string& path, std::string& bytes, std::string& error) const = 0;

  // Names of the regular files directly inside `folder`, in no set order.
  // A store that cannot list (a phone's package) returns none; the level
  // catalogue names the levels there.
  virtual std::vector<std::string> List(const std::string& folder) const = 0;
};

using AssetReaderPtr = std::shared_ptr<const AssetReader>;

}  // namespace plat
