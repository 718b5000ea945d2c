#pragma once
// Builds scenes from the JSON files in the assets (docs/scene-format.md
// describes the format). A bad file never half-works: the first problem is
// reported as one line, "FILE: OBJECT_PATH: FIELD: message", and the load
// fails, so a typo shows up at load time instead of as a gag that silently
// does nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace plat {

// Limits on what a file may ask for (docs/scene-format.md tells how each was
// found). An object may sit this many levels deep, counting from its root
// and through template instances: well inside the stack of every build, the
// sanitizer build included, and far past what any level needs.
constexpr size_t kMaxObjectDepth = 256;
// One load or one spawn may make this many objects, counting every object
// of every template instance: far past the largest level (hundreds) and the
// benchmark piles (3,000), and under 200 MB even with a collider each. Each
// template's count is worked out from its file before anything is built,
// so a few templates that place each other several times over are refused
// for the cost of reading them.
constexpr uint64_t kMaxObjectsPerBuild = 100000;
// A written {"quat": [x, y, z, w]} must have a length within this of 1.
constexpr float kQuatLengthTolerance = 0.01f;
// Each coordinate of an object's local position, and of its local scale.
constexpr float kMaxCoordinate = 1e5f;
constexpr float kMaxScale = 1e4f;

class SceneLoader {
 public:
  SceneLoader(const Registry& registry, AssetReaderPtr assets);
  SceneLoader(const SceneLoader&) = delete;
  SceneLoader& operator=(const SceneLoader&) = delete;

  // project.json (a missing file gives the defaults, a bad one an error).
  bool LoadSettings(SceneSettings& out, std::string& error) const;
  std::vector<std::string> ListLevels() const;

  // Builds the level's objects into `scene` (an empty scene), sets fields,
  // resolves references, checks them, installs this loader as the scene's
  // template source and adds each root to the physics world in order.
  // On failure the scene holds a partial build and should be thrown away.
  //
  // The scene keeps a pointer to this loader for spawning, so the loader
  // must outlive the scene.
  bool LoadLevel(const std::string& name, Scene& scene, std::string& error);
  // The same from the text of a level file (the fuzz targets feed it).
  bool LoadLevelText(const std::string& name, const std::string& text, Scene& scene,
                     std::string& error);
  // Makes `text` the file of template `name` for this loader, as if it were
  // templates/NAME.json; false with the parse error.
  bool PutTemplateText(const std::string& name, const std::string& text, std::string& error);

  // Builds a template instance under the scene root, not yet in the physics
  // world (Scene::Spawn adds it). Null with `error` set on failure; anything
  // half built is destroyed.
  SceneObject* Instantiate(Scene& scene, const std::string& templateName, std::string& error);

  const Assets& assets() const { return assets_; }
  // Names of the templates read so far (placed in the level or spawned), so
  // a level editor's window can watch their files.
  std::vector<std::string> TemplatesRead() const;

 private:
  class Build;
  friend class Build;
  // Parsed template files by name: spawning the same template a hundred
  // times reads and parses it once.
  bool TemplateDoc(const std::string& name, std::shared_ptr<const nlohmann::ordered_json>& doc,
                   std::string& label, std::string& error, bool& atSite);

  const Registry& registry_;
  Assets assets_;
  std::map<std::string, std::shared_ptr<const nlohmann::ordered_json>> templates_;
};

// The object at a slash-separated path of names below `base`, or from
// `roots` when `base` is null; "" names `base` itself. Among siblings of the
// same name the first wins. Null when nothing is there.
SceneObject* FindPath(const std::vector<SceneObject*>& roots, SceneObject* base,
                      const std::string& path);
// The path of names from the scene root, the way references are written.
std::string PathOf(const SceneObject& object);

}  // namespace plat
