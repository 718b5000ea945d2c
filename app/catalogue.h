#pragma once
// The level catalogue, assets/menu.json: which levels the menu offers, what
// it calls them, which object is each level's main character, and which
// input scripts and frames show it best (the contact sheets draw those).
//
//   {"levels": [{"name": "motorcycle", "title": "Motorcycle launch",
//                "focus": "MotorCycle",
//                "scripts": {"motorcycle_launch": [1, 60, 110]}}]}
//
// Keys other than these are allowed and ignored, so an entry may carry more.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace game {

struct CatalogueEntry {
  std::string name;   // levels/NAME.json
  std::string title;  // what the menu shows; the name when left out
  std::string focus;  // path of the main character object
  std::string hint;   // the level file's own "hint": what to do, one line
  // Input script (assets/scripts/NAME.txt) and the frames worth drawing, in
  // the file's order.
  std::vector<std::pair<std::string, std::vector<int64_t>>> scripts;
};

// Reads `assets`/menu.json. A missing file is an empty catalogue; a bad one
// fails with a one-line "menu.json: levels[2].scripts: ..." error.
bool LoadCatalogue(const std::string& assets, std::vector<CatalogueEntry>& out, std::string& error);

// The catalogue's levels first, in its order, then every other level file,
// titled by its name: the menu offers a level as soon as its file exists.
// Each entry carries its level file's hint (empty when the file has none or
// cannot be read: the menu still lists it, and opening it says what is wrong).
std::vector<CatalogueEntry> MenuLevels(const std::string& assets, std::string& error);

}  // namespace game
