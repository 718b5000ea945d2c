/*
 * Turns a level's text or a template's name into scene objects, and reports a failed load or spawn
 * as false or null with a line of error text. A Build makes the whole set of objects before it
 * resolves references and checks required fields, since a reference may name an object written
 * later in the file. The objects are counted before the first one is made. Exceptions thrown
 * during a build end here: a LoadError brings its finished message, other standard exceptions get
 * the file's label in front.
 */
#include "platform/assets/scene_loader.h"

#include <exception>

#include "platform/assets/scene_build.h"

namespace plat {

SceneLoader::SceneLoader(const Registry& registry, AssetReaderPtr assets)
    : registry_(registry), assets_(std::move(assets)) {}

bool SceneLoader::LoadSettings(SceneSettings& out, std::string& error) const {
  try {
    return assets_.LoadSettings(out, error);
  } catch (const std::exception& e) {
    error = std::string("project.json: ") + e.what();
    return false;
  }
}

std::vector<std::string> SceneLoader::ListLevels() const {
  try {
    return assets_.ListLevels();
  } catch (const std::exception&) {
    return {};
  }
}

bool SceneLoader::LoadLevel(const std::string& name, Scene& scene, std::string& error) {
  std::string file;
  if (!Assets::LevelFile(name, file, error)) return false;
  std::string text;
  if (!assets_.Read(file, text, error)) return false;
  return LoadLevelText(name, text, scene, error);
}

bool SceneLoader::LoadLevelText(const std::string& name, const std::string& text, Scene& scene,
                                std::string& error) {
  const std::string label = "levels/" + name + ".json";
  try {
    ordered_json doc;
    if (!ParseAssetJson(text, label, doc, error)) return false;
    const At top{label, "", ""};
    if (!doc.is_object()) Fail(top, "expected an object, got " + DescribeJson(doc));
    // hint, endings and cues are for the player, read by the runner.
    CheckKeys(doc, {"sky", "objects", "hint", "endings", "cues"}, top);

    Build build(*this, scene);
    Build::Scope& scope = *build.NewScope(label);
    if (doc.contains("sky")) scene.sky() = ReadMaterial(doc["sky"], top.Field("sky"));
    if (doc.contains("objects")) {
      const ordered_json& objects = doc["objects"];
      if (!objects.is_array())
        Fail(top.Field("objects"), "expected an array, got " + DescribeJson(objects));
      build.CheckObjectCount(objects, top);
      for (size_t i = 0; i < objects.size(); ++i)
        build.levelRoots().push_back(build.Node(objects[i], nullptr, scope, false,
                                                "objects[" + std::to_string(i) + "]", nullptr));
    }
    build.ResolveReferences();
    build.CheckRequired();
    // Installed only after the checks have passed, so a load that fails in them leaves the scene
    // without this source.
    scene.SetTemplateSource(
        [this](Scene& s, const std::string& t, std::string& e) { return Instantiate(s, t, e); });
    scene.AddTreesToWorld(build.levelRoots());
    return true;
  } catch (const LoadError& e) {
    error = e.message;
  } catch (const std::exception& e) {
    error = label + ": " + e.what();
  }
  return false;
}

SceneObject* SceneLoader::Instantiate(Scene& scene, const std::string& templateName,
                                      std::string& error) {
  // Declared outside the try block so that madeRoots() can still be read after a catch.
  Build build(*this, scene);
  try {
    const std::string label = "templates/" + templateName + ".json";
    build.CheckObjectCount(templateName, At{label, "", ""});
    SceneObject* root = build.Template(templateName, nullptr, At{}, nullptr);
    build.ResolveReferences();
    build.CheckRequired();
    return root;
  } catch (const LoadError& e) {
    error = e.message;
  } catch (const std::exception& e) {
    error = "templates/" + templateName + ".json: " + e.what();
  }
  // Holds at most one object for a spawn: the template's root, which Create recorded even if a
  // later step threw before Template could return it.
  for (SceneObject* o : build.madeRoots()) scene.Destroy(o);
  return nullptr;
}

}  // namespace plat
