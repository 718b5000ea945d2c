#pragma once
// What the scene loader's files share: where a value was written, how a
// failure is reported, the readers of values the files all use, and the
// Build of one load or one spawn. Only the loader's own files include this.

#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/scene_loader.h"

namespace plat {

using nlohmann::ordered_json;

namespace scene_read {

struct LoadError {
  std::string message;
};

inline const std::string kNoFile;

// Where a value was written: which file, which object, which field. The
// file's name is the loader's own string, which outlives every At: one is
// made for every value read, and only a failure reads it.
struct At {
  const std::string* file = &kNoFile;
  std::string path;
  std::string field;

  At() = default;
  At(const std::string& f, std::string p, std::string fld)
      : file(&f), path(std::move(p)), field(std::move(fld)) {}
  At(std::string&&, std::string, std::string) = delete;

  At Field(std::string f) const { return {*file, path, std::move(f)}; }
  At Sub(const std::string& part) const {
    return {*file, path, field.empty() ? part : field + "." + part};
  }
};

// Names, keys and types in the parts come from the file itself: escaped, so
// the error stays one line whatever they hold.
[[noreturn]] void Fail(const At& at, const std::string& message);
std::string Quote(const std::string& s);
void CheckKeys(const ordered_json& node, std::initializer_list<const char*> allowed, const At& at);
[[noreturn]] void FailKind(const At& at, FieldKind kind, const ordered_json& got);
Material ReadMaterial(const ordered_json& v, const At& at);
FieldInfo* FindField(Fields& fields, const std::string& name);
std::string FieldNames(Fields& fields);

}  // namespace scene_read

using namespace scene_read;

// One load or one spawn: the objects it made and the references still to
// resolve once every object exists.
class SceneLoader::Build {
 public:
  Build(SceneLoader& loader, Scene& scene) : loader_(loader), scene_(scene) {}

  // A file's namespace for references: paths from the level's roots, or
  // from a template's root object.
  struct Scope {
    std::string file;
    SceneObject* base = nullptr;  // template root; null for the level
  };

  Scope* NewScope(std::string file) {
    scopes_.push_back(Scope{std::move(file), nullptr});
    return &scopes_.back();
  }

  std::vector<SceneObject*>& levelRoots() { return levelRoots_; }
  const std::vector<SceneObject*>& madeRoots() const { return madeRoots_; }

  SceneObject* Node(const ordered_json& node, SceneObject* parent, Scope& scope, bool scopeRoot,
                    const std::string& fallbackPath, const std::string* nameOverride);
  SceneObject* Template(const std::string& name, SceneObject* parent, const At& site,
                        const std::string* nameOverride);
  void ResolveReferences();
  void CheckRequired();
  // Refuses a load (`nodes`: the level's objects) or a spawn (`spawned`:
  // the template's name) that would make more than kMaxObjectsPerBuild
  // objects, before any is made; the message names the chain of templates
  // most of them would come from.
  void CheckObjectCount(const ordered_json& nodes, const At& at);
  void CheckObjectCount(const std::string& spawned, const At& at);

 private:
  // Objects a node or a template instance makes, counted from the files.
  // Counting stops where the build would refuse anyway (a template that
  // contains itself or nests too deep, a file that cannot be read) and
  // saturates just past the limit.
  struct Count {
    uint64_t objects = 0;
    std::string heaviest;  // the template instance that makes the most of them
  };
  Count NodeObjects(const ordered_json& node, size_t templateDepth);
  const Count& TemplateObjects(const std::string& name, size_t templateDepth);
  std::string HeaviestChain(const Count& top, size_t templateDepth);

  struct Pending {
    At at;
    const Scope* scope;
    FieldInfo field;
    ordered_json value;
  };
  struct Made {
    Component* component;
    SceneObject* object;
    const std::string* file;  // the scope's
    bool checked;  // declares a required or own-object field: CheckRequired looks
  };

  SceneObject* Create(const std::string& name, SceneObject* parent) {
    SceneObject* o = scene_.CreateObject(name, parent);
    if (!parent) madeRoots_.push_back(o);
    return o;
  }
  std::string ReadName(const ordered_json& node, const At& at);
  void Transform(SceneObject& o, const ordered_json& node, const At& at);
  // `at` names the object (its path in messages).
  void AddComponent(SceneObject& o, const ordered_json& node, Scope& scope, const At& at,
                    size_t index);
  void Children(SceneObject& o, const ordered_json& node, Scope& scope);
  void Overrides(SceneObject& root, const ordered_json& overrides, Scope& scope);
  void SetField(FieldInfo& f, const ordered_json& v, const Scope& scope, const At& at);
  SceneObject* Target(const Pending& p, const ordered_json& path);
  AnyCompRef TargetComponent(const Pending& p, const ordered_json& path);

  SceneLoader& loader_;
  Scene& scene_;
  std::deque<Scope> scopes_;  // deque: pending references keep pointers to scopes
  std::vector<SceneObject*> levelRoots_;
  std::vector<SceneObject*> madeRoots_;
  std::vector<Pending> pending_;
  // A later value for the same field (an override) replaces the earlier one.
  std::map<std::pair<const void*, std::string>, size_t> pendingIndex_;
  std::vector<Made> made_;
  std::vector<std::string> templateStack_;
  // Per template and depth in the chain: a count is worked out once per load
  // or spawn however many instances share it.
  std::map<std::pair<std::string, size_t>, Count> counts_;
  std::vector<std::string> counting_;
  Fields fields_;  // one component's at a time, reused for the room it keeps
};

}  // namespace plat
