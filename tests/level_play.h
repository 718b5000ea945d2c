#pragma once
// A level played from its scene file with an input script, frame by frame at
// 1/60 s, the way the headless runner plays it; and a shell helper for tests
// that run the game binary itself.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/asset_files.h"
#include "app/input_script.h"
#include <nlohmann/json.hpp>

#include "app/session.h"
#include "levels/game_types.h"
#include "platform/assets/scene_loader.h"
#include "tests/target.h"

namespace testing_world {

struct LevelPlay {
  game::LevelSession session;
  game::InputScript script;
  plat::RawInput raw;

  // `scriptText` is the script itself, or, with `fromFile`, the name of a
  // file under assets/scripts/.
  LevelPlay(const std::string& level, const std::string& scriptText, bool fromFile = false,
            uint64_t seed = 1, plat::Vec2 screenSize = {540.0f, 960.0f}) {
    game::SessionOptions o;
    o.assets = game::DefaultAssetsDir();
    o.level = level;
    o.seed = seed;
    o.screenSize = screenSize;
    std::string err;
    EXPECT_TRUE(session.Open(o, err)) << err;
    if (fromFile) {
      EXPECT_TRUE(script.LoadFile(o.assets + "/scripts/" + scriptText, err)) << err;
    } else {
      EXPECT_TRUE(script.Parse(scriptText, "script", err)) << err;
    }
  }
  plat::Scene& scene() { return session.scene(); }
  plat::SceneObject* Find(const std::string& path) { return scene().FindByPath(path); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      const int64_t f = scene().frameCount() + 1;
      session.runtime().Frame(script.Apply(f, raw, 1.0 / 60.0), raw);
    }
  }
  void Until(int64_t frame) {
    if (frame > scene().frameCount()) Frames(static_cast<int>(frame - scene().frameCount()));
  }
  // Steps on which the timeline noted a line containing `text`.
  std::vector<int64_t> StepsOf(const std::string& text) {
    std::vector<int64_t> out;
    for (const auto& e : scene().journal().entries())
      if (e.text.find(text) != std::string::npos) out.push_back(e.step);
    return out;
  }
};

// A copy of the game's assets folder to break on purpose, one per test and
// process; removed at the end.
struct AssetsCopy {
  std::filesystem::path root;
  AssetsCopy() {
    static int counter = 0;
    root = std::filesystem::temp_directory_path() /
           ("assets_copy_" + test_target::ProcessTag() + "_" + std::to_string(counter++));
    std::filesystem::remove_all(root);
    std::filesystem::copy(game::DefaultAssetsDir(), root,
                          std::filesystem::copy_options::recursive);
  }
  ~AssetsCopy() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  AssetsCopy(const AssetsCopy&) = delete;
  AssetsCopy& operator=(const AssetsCopy&) = delete;

  nlohmann::ordered_json Level(const std::string& level) const {
    std::ifstream f(root / "levels" / (level + ".json"));
    return nlohmann::ordered_json::parse(f);
  }
  void Write(const std::string& level, const nlohmann::ordered_json& doc) const {
    std::ofstream(root / "levels" / (level + ".json")) << doc.dump(1);
  }
  // The root object of that name in a level document.
  static nlohmann::ordered_json& Object(nlohmann::ordered_json& doc, const std::string& name) {
    for (auto& o : doc["objects"])
      if (o["name"] == name) return o;
    ADD_FAILURE() << "no " << name;
    return doc;
  }
  // Replaces the first `from` in the file `rel` (relative to the copy).
  void Replace(const std::string& rel, const std::string& from, const std::string& to) const {
    std::ifstream in(root / rel);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(root / rel) << text;
  }
  bool Open(game::LevelSession& s, const std::string& level, std::string& error) const {
    game::SessionOptions o;
    o.assets = root.string();
    o.level = level;
    return s.Open(o, error);
  }
  // The error of a level that must be refused.
  std::string Refusal(const std::string& level) const {
    game::LevelSession session;
    std::string error;
    EXPECT_FALSE(Open(session, level, error));
    return error;
  }
};

// The loader's error for a level file holding `json` (empty if it loads),
// from an assets folder of its own with just that file.
inline std::string LoadError(const std::string& level, const std::string& json) {
  namespace fs = std::filesystem;
  static int counter = 0;
  const fs::path root = fs::temp_directory_path() /
                        ("load_error_" + test_target::ProcessTag() + "_" + std::to_string(counter++));
  fs::create_directories(root / "levels");
  std::ofstream(root / "levels" / (level + ".json")) << json;
  plat::Registry registry = game::MakeRegistry();
  plat::SceneLoader loader(registry, game::OpenAssets(root.string()));
  plat::Scene scene{plat::SceneSettings{}};
  std::string error;
  if (loader.LoadLevel(level, scene, error)) error.clear();
  fs::remove_all(root);
  return error;
}

// Standard output of a shell command.
inline std::string Shell(const std::string& cmd) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
  return out;
}

// The lines of a command's standard output, such as a --trace.
inline std::vector<std::string> ShellLines(const std::string& cmd) {
  std::istringstream in(Shell(cmd));
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

}  // namespace testing_world
