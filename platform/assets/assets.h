#pragma once
// The game's assets: level files, template files and the project settings.
// Level and template names come from scene files, the command line and
// spawning behaviours, so every name is checked before it becomes a path: a
// name can only ever open a file inside the assets folder.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/asset_reader.h"
#include "platform/scene/scene.h"

namespace plat {

// Letters, digits, '_', ' ', '.' and '-'; not empty, no leading '.', no "..".
bool IsSafeAssetName(const std::string& name);

class Assets {
 public:
  explicit Assets(AssetReaderPtr reader);

  const AssetReaderPtr& reader() const { return reader_; }

  // The file of a level (levels/NAME.json) or a template (templates/NAME.json),
  // relative to the assets. False with `error` set when the name is unsafe.
  static bool LevelFile(const std::string& name, std::string& file, std::string& error);
  static bool TemplateFile(const std::string& name, std::string& file, std::string& error);
  // animations/NAME.json, checked the same way.
  static bool AnimationFile(const std::string& name, std::string& file, std::string& error);

  // Reads `file` (relative to the assets) whole. The error starts with the
  // file: "levels/a.json: file not found". A file that resolves outside the
  // assets (a symlink pointing away) is refused by the reader.
  bool Read(const std::string& file, std::string& text, std::string& error) const;
  // As Read, but a missing file is not an error: false with `error` empty.
  bool ReadIfPresent(const std::string& file, std::string& text, std::string& error) const;

  // Names of levels/*.json, sorted; files whose names are not safe are left out.
  std::vector<std::string> ListLevels() const;

  // project.json: a missing file leaves the defaults; a malformed or wrong
  // one is an error, so a typo in a setting never goes unnoticed.
  bool LoadSettings(SceneSettings& out, std::string& error) const;

 private:
  AssetReaderPtr reader_;
};

// "integer", "array of 2", ...: how messages name what a file actually holds.
std::string DescribeJson(const nlohmann::ordered_json& value);
// A JSON number that fits a float; false for anything else.
bool JsonToFloat(const nlohmann::ordered_json& value, float& out);
// What is wrong with a value that should be an array of `size` numbers:
// "array with a number too large at [1]" where DescribeJson alone would
// answer "array of 3" to "expected [x, y, z]".
std::string DescribeNumbers(const nlohmann::ordered_json& value, size_t size);

// Arrays and objects in a file may nest this deep. Past it the text is
// refused before it is parsed, so no walk over a parsed file can run out of
// stack however it is written.
constexpr int kMaxJsonNesting = 1000;

// Parses JSON text; on failure `error` is "LABEL:LINE:COL: malformed JSON: ..."
// (or "LABEL:LINE:COL: arrays and objects nest deeper than ...").
bool ParseAssetJson(const std::string& text, const std::string& label, nlohmann::ordered_json& out,
                    std::string& error);

// The settings in the text of a project.json; `out` changes only on success.
bool ParseSettings(const std::string& text, const std::string& label, SceneSettings& out,
                   std::string& error);

// What the physics simulates soundly (docs/scene-format.md gives the
// measurements behind each limit). Past them Bullet loses bodies to
// overflowing bounds or turns poses into NaN.
constexpr float kMaxGravity = 1e3f;       // |gravity|, m/s^2
constexpr float kMaxFixedStep = 0.1f;     // seconds per physics step

}  // namespace plat
