/*
 * Builds the list of levels from menu.json and the level files themselves. LoadCatalogue parses
 * and checks menu.json, stopping at the first bad entry. MenuLevels calls it, appends the level
 * files it did not name, and then reads each level's own file for a hint. A broken menu.json
 * therefore still leaves a list to show, with the error passed along.
 */
#include "app/catalogue.h"

#include "app/asset_files.h"
#include <set>

#include "platform/assets/assets.h"
#include "platform/scene/registry.h"
#include "platform/assets/scene_loader.h"

namespace game {

bool LoadCatalogue(const std::string& assets, std::vector<CatalogueEntry>& out, std::string& error) {
  out.clear();
  const std::string label = "menu.json";
  std::string text;
  nlohmann::ordered_json doc;
  // ReadIfPresent returning false with no error text means the file is absent, which counts as
  // success with an empty list.
  if (!plat::Assets(OpenAssets(assets)).ReadIfPresent(label, text, error)) return error.empty();
  if (!plat::ParseAssetJson(text, label, doc, error)) return false;
  // Clears out as well, so entries accepted before the bad one do not reach the caller.
  auto fail = [&](const std::string& where, const std::string& what) {
    error = label + ": " + where + ": " + what;
    out.clear();
    return false;
  };
  if (!doc.is_object() || !doc.contains("levels") || !doc["levels"].is_array())
    return fail("levels", "expected an array of levels");
  std::set<std::string> seen;
  const auto& levels = doc["levels"];
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string at = "levels[" + std::to_string(i) + "]";
    const auto& l = levels[i];
    if (!l.is_object()) return fail(at, "expected an object, got " + plat::DescribeJson(l));
    CatalogueEntry e;
    if (!l.contains("name") || !l["name"].is_string()) return fail(at + ".name", "expected a level name");
    e.name = l["name"].get<std::string>();
    if (!plat::IsSafeAssetName(e.name)) return fail(at + ".name", "\"" + e.name + "\" is not a valid name");
    if (!seen.insert(e.name).second) return fail(at + ".name", "\"" + e.name + "\" is listed twice");
    e.title = e.name;
    if (l.contains("title")) {
      if (!l["title"].is_string()) return fail(at + ".title", "expected a string");
      e.title = l["title"].get<std::string>();
    }
    if (!l.contains("focus") || !l["focus"].is_string() || l["focus"].get<std::string>().empty())
      return fail(at + ".focus", "expected the path of the main character");
    e.focus = l["focus"].get<std::string>();
    if (l.contains("scripts")) {
      const auto& s = l["scripts"];
      if (!s.is_object()) return fail(at + ".scripts", "expected an object of script: [frames]");
      for (const auto& [script, frames] : s.items()) {
        const std::string where = at + ".scripts." + script;
        if (!plat::IsSafeAssetName(script)) return fail(where, "not a valid script name");
        if (!frames.is_array() || frames.empty()) return fail(where, "expected an array of frames");
        std::vector<int64_t> list;
        for (const auto& f : frames) {
          // The integer test comes first, so 1.0 is refused as well as 0, and get does not meet
          // another type.
          if (!f.is_number_integer() || f.get<int64_t>() < 1)
            return fail(where, "frames are whole numbers from 1, got " + f.dump());
          // DrawShots plays a session forward only, so frames must strictly rise: [1, 60, 60]
          // fails at the second 60.
          if (!list.empty() && f.get<int64_t>() <= list.back())
            return fail(where, "frames must rise, got " + f.dump() + " after " + std::to_string(list.back()));
          list.push_back(f.get<int64_t>());
        }
        e.scripts.emplace_back(script, std::move(list));
      }
    }
    out.push_back(std::move(e));
  }
  return true;
}

std::vector<CatalogueEntry> MenuLevels(const std::string& assets, std::string& error) {
  std::vector<CatalogueEntry> out;
  error.clear();
  // On failure out is empty and error stays set for the caller, while the level files below are
  // still listed.
  LoadCatalogue(assets, out, error);
  std::set<std::string> listed;
  for (const CatalogueEntry& e : out) listed.insert(e.name);
  plat::Registry registry;
  plat::SceneLoader loader(registry, OpenAssets(assets));
  for (const std::string& name : loader.ListLevels())
    if (!listed.count(name)) {
      CatalogueEntry e;
      e.name = e.title = name;
      out.push_back(std::move(e));
    }
  const plat::Assets files(OpenAssets(assets));
  for (CatalogueEntry& e : out) {
    std::string label, text, why;
    nlohmann::ordered_json doc;
    // The chain runs left to right: LevelFile fills label, Read uses it to fill text, and
    // ParseAssetJson turns that into doc. A failure at any step leaves the hint empty, and the
    // reason in why is dropped.
    if (plat::Assets::LevelFile(e.name, label, why) && files.Read(label, text, why) &&
        plat::ParseAssetJson(text, label, doc, why) && doc.is_object() && doc.contains("hint") &&
        doc["hint"].is_string())
      e.hint = doc["hint"].get<std::string>();
  }
  return out;
}

}  // namespace game
