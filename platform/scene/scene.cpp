/*
 * Owns a level's objects in numbered slots and builds lookup, removal, spawning and the choice of
 * view on top of them. An id pairs a slot index with a generation, so Resolve can tell a live
 * object from a later one in the same slot. Removal has two stages: Destroy marks a subtree and
 * queues its root, and ProcessDestroyQueue later unlinks and frees it. Changes of structure raise
 * structureVersion_, which tells ViewCamera when its camera list is out of date.
 */
#include "platform/scene/scene.h"

#include <algorithm>
#include <sstream>

#include "platform/scene/components.h"

namespace plat {

Scene::Scene(const SceneSettings& settings, uint64_t seed)
    : settings_(settings),
      random_(seed),
      // Effects draw from their own stream, so how an effect looks never
      // shifts the numbers the game logic gets.
      fxRandom_(seed ^ 0xA5A5A5A5DEADBEEFull),
      physics_(CreatePhysicsWorld(settings.physics)) {}

Scene::~Scene() {
  // Physics holds pointers into components; drop it before the objects.
  physics_.reset();
  // The slots own the objects and roots_ merely points at them.
  roots_.clear();
  slots_.clear();
}

// Physics does not hear of the new object here; AddTreeToWorld does that once the tree is
// finished.
SceneObject* Scene::CreateObject(const std::string& name, SceneObject* parent) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  ++structureVersion_;
  // Taken only after emplace_back, which may move the slots. The objects sit on the heap, so
  // pointers to them survive that growth.
  Slot& slot = slots_[index];
  slot.object = std::make_unique<SceneObject>(*this, ObjectId{index, slot.generation}, name);
  SceneObject* o = slot.object.get();
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
  } else {
    roots_.push_back(o);
  }
  return o;
}

SceneObject* Scene::Resolve(ObjectId id) const {
  // Generation 0 means no object: slots start at 1 and skip 0 when the counter wraps.
  if (id.generation == 0 || id.index >= slots_.size()) return nullptr;
  const Slot& slot = slots_[id.index];
  if (slot.generation != id.generation || !slot.object) return nullptr;
  return slot.object.get();
}

void Scene::CollectAll(SceneObject* o, std::vector<SceneObject*>& out) const {
  // Without recursion: trees may nest thousands deep.
  std::vector<SceneObject*> stack{o};
  while (!stack.empty()) {
    SceneObject* x = stack.back();
    stack.pop_back();
    out.push_back(x);
    // Pushed last child first, so the first child is popped next: for children B and C the stack
    // holds C, B and B comes out before C.
    stack.insert(stack.end(), x->children_.rbegin(), x->children_.rend());
  }
}

std::vector<SceneObject*> Scene::AllObjects() const {
  std::vector<SceneObject*> out;
  for (SceneObject* r : roots_) CollectAll(r, out);
  return out;
}

SceneObject* Scene::Find(const std::string& name) const {
  SceneObject* found = nullptr;
  ForEachObject([&](SceneObject* o) {
    if (o->name() == name && o->activeInHierarchy() && !o->destroyPending()) found = o;
    // Returning false on the first match ends the walk.
    return found == nullptr;
  });
  return found;
}

std::vector<SceneObject*> Scene::FindAllWithTag(const std::string& tag) const {
  std::vector<SceneObject*> out;
  ForEachObject([&](SceneObject* o) {
    if (o->tag() == tag && o->activeInHierarchy() && !o->destroyPending()) out.push_back(o);
    return true;
  });
  return out;
}

// Each part takes the first object of that name and never goes back to try another: with two roots
// named A, "A/B" looks for B under the first alone. An empty path gives null.
SceneObject* Scene::FindByPath(const std::string& path) const {
  std::stringstream ss(path);
  std::string part;
  SceneObject* cur = nullptr;
  bool first = true;
  while (std::getline(ss, part, '/')) {
    if (first) {
      first = false;
      for (SceneObject* r : roots_)
        if (r->name() == part) {
          cur = r;
          break;
        }
    } else {
      cur = cur->FindChild(part);
    }
    if (!cur) return nullptr;
  }
  return cur;
}

void Scene::Destroy(SceneObject* object) {
  if (!object || object->destroyPending_) return;
  std::vector<SceneObject*> tree;
  CollectAll(object, tree);
  ++structureVersion_;
  for (SceneObject* o : tree) {
    o->destroyPending_ = true;
    o->Notify();
  }
  // Only the root is queued, since FreeTree takes everything below it.
  destroyQueue_.push_back(object->ref());
}

void Scene::ProcessDestroyQueue() {
  std::vector<ObjectRef> queue;
  // A Destroy made during this pass goes into the emptied member, not into the vector being
  // walked, and waits for the next call.
  queue.swap(destroyQueue_);
  for (const ObjectRef& ref : queue) {
    SceneObject* o = ref.Get();
    // If one queued object was moved under another, the earlier entry may already have freed both.
    if (!o) continue;
    // The path is read while the parent link and the object still exist.
    Note("removed " + o->path());
    ++structureVersion_;
    // Physics holds pointers into the components, so it must let go before they are freed.
    physics_->RemoveTree(*o);
    if (o->parent_) {
      o->parent_->RemoveChild(o);
    } else {
      roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
    }
    FreeTree(o);
  }
}

void Scene::FreeTree(SceneObject* root) {
  // Children before parents, first child first (slots are reused in the
  // order they are freed): the reverse of a walk that takes the last child
  // first.
  std::vector<SceneObject*> order;
  std::vector<SceneObject*> stack{root};
  while (!stack.empty()) {
    SceneObject* x = stack.back();
    stack.pop_back();
    order.push_back(x);
    stack.insert(stack.end(), x->children_.begin(), x->children_.end());
  }
  // For a root R with children A and B the walk gives R, B, A and the slots are freed A, B, R.
  // CreateObject takes from the back, so R's slot is reused first.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    uint32_t index = (*it)->id_.index;
    Slot& slot = slots_[index];
    slot.object.reset();
    // Ids handed out for the old object stop matching here, before the slot can be reused.
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    freeSlots_.push_back(index);
  }
}

SceneObject* Scene::Spawn(const std::string& templateName, const Vec3& position,
                          const Quat& rotation) {
  if (!templates_) {
    Note("spawn failed: " + templateName + ": no template source");
    return nullptr;
  }
  std::string error;
  SceneObject* root = templates_(*this, templateName, error);
  if (!root) {
    Note("spawn failed: " + error);
    return nullptr;
  }
  // The root is placed before its tree enters the physics world, so physics first meets it at the
  // requested pose.
  root->SetPosition(position);
  root->SetRotation(rotation);
  AddTreeToWorld(*root);
  Note("spawned " + root->path() + " from " + templateName);
  return root;
}

void Scene::AddTreeToWorld(SceneObject& root) { physics_->AddTree(root); }

void Scene::AddTreesToWorld(const std::vector<SceneObject*>& roots) { physics_->AddTrees(roots); }

void Scene::SetTimeScale(float scale) {
  // Negative scales become 0, at which frames add no time to the step accumulator.
  if (scale < 0.0f) scale = 0.0f;
  if (scale != timeScale_) {
    std::ostringstream ss;
    ss << "time scale " << FormatFloat(scale);
    timeScale_ = scale;
    Note(ss.str());
  }
}

void Scene::WriteLog(const std::string& line) {
  log_.Write(line);
  Note("log: " + line);
}

void Scene::Note(const std::string& text) { journal_.Add(frame_, step_, text); }

Camera* Scene::ViewCamera() const {
  // Which cameras are active follows from the structure alone; their depths
  // are plain fields, so the choice among them is made at every call.
  if (camerasVersion_ != structureVersion_) {
    // camerasVersion_ starts at 0 and structureVersion_ at 1, so the first call always fills the
    // list.
    cameras_.clear();
    ForEachObject([&](SceneObject* o) {
      if (o->activeInHierarchy() && !o->destroyPending())
        if (auto* cam = o->Get<Camera>()) cameras_.push_back(cam);
      return true;
    });
    camerasVersion_ = structureVersion_;
  }
  Camera* view = nullptr;
  // Only a strictly greater depth replaces the choice: of depths 1, 3, 3 the second camera wins.
  // With no active camera the result is null.
  for (Camera* cam : cameras_)
    if (!view || cam->depth > view->depth) view = cam;
  return view;
}

}  // namespace plat
