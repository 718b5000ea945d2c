#pragma once
// Live reload for people making levels: the files a level was built from
// (its scene file, the templates it placed or spawned, its characters'
// animation controllers), watched by their modification times.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace game {

class LevelSession;

class LevelWatch {
 public:
  // Watches the files `session` has read so far for `level`.
  void Watch(const std::string& assets, const std::string& level, LevelSession& session);
  // True once any watched file changed (or vanished) since the last call or
  // Watch. Files `session` has read since (a template first spawned now)
  // join the watch without counting as a change.
  bool Changed(LevelSession& session);
  const std::vector<std::string>& files() const { return files_; }

 private:
  void Add(const std::string& path);
  static std::filesystem::file_time_type Stamp(const std::string& path);
  void AddSessionFiles(LevelSession& session);

  std::string assets_;
  std::vector<std::string> files_;
  std::vector<std::filesystem::file_time_type> stamps_;
};

}  // namespace game
