#pragma once
// The assets folder: level files, template files and the project settings.
// Level and template names come from scene files, the command line and
// spawning behaviours, so every name is checked before it becomes a path: a
// name can only ever open a file inside the assets folder.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace plat {

// Letters, digits, '_', ' ', '.' and '-'; not empty, no leading '.', no "..".
bool IsSafeAssetName(const std::string& name);

class Assets {
 public:
  explicit Assets(std::string root);

  const std::string& root() const { return root_; }

  // The file of a level (levels/NAME.json) or a template (templates/NAME.json).
  // False with `error` set when the name is unsafe or the path would leave
  // the assets folder (a symlink pointing outside counts as leaving).
  bool LevelPath(const std::string& name, std::string& path, std::string& error) const;
  bool TemplatePath(const std::string& name, std::string& path, std::string& error) const;

  // Names of levels/*.json, sorted; files whose names are not safe are left out.
  std::vector<std::string> ListLevels() const;

  // project.json: a missing file leaves the defaults; a malformed or wrong
  // one is an error, so a typo in a setting never goes unnoticed.
  bool LoadSettings(SceneSettings& out, std::string& error) const;

 private:
  bool PathFor(const char* folder, const char* what, const std::string& name, std::string& path,
               std::string& error) const;
  std::string root_;
};

// Reads a whole file. `label` names it in the error (the path relative to
// the assets folder, so messages read the same on every machine).
bool ReadAssetFile(const std::string& path, const std::string& label, std::string& text,
                   std::string& error);

// "integer", "array of 2", ...: how messages name what a file actually holds.
std::string DescribeJson(const nlohmann::ordered_json& value);
// A JSON number that fits a float; false for anything else.
bool JsonToFloat(const nlohmann::ordered_json& value, float& out);

// Parses JSON text; on failure `error` is "LABEL:LINE:COL: malformed JSON: ...".
bool ParseAssetJson(const std::string& text, const std::string& label, nlohmann::ordered_json& out,
                    std::string& error);

}  // namespace plat
