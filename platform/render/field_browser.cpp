/*
 * Draws an ImGui window that shows the scene without changing it: a line of clock values, then a
 * tree walked down from the root objects. An open object node lists its transform, its components
 * with their declared fields, and its children by recursion. The text is rebuilt from the live
 * objects on every call, so the call belongs inside an ImGui frame.
 */
#include <imgui.h>

#include <string>

#include "platform/scene/fields.h"
#include "platform/render/overlay.h"

namespace plat::render {

namespace {

void ObjectNode(SceneObject& o) {
  const bool live = o.activeInHierarchy();
  if (!live) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // The slot id, not the name, keeps a node open while the name changes.
  const bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<uintptr_t>(o.id().index) + 1),
                                      ImGuiTreeNodeFlags_SpanAvailWidth, "%s%s", o.name().c_str(),
                                      o.activeSelf() ? "" : "  (inactive)");
  // Popped before the early return, so the push is balanced for closed nodes and the dimming does
  // not spread to children.
  if (!live) ImGui::PopStyleColor();
  if (!open) return;
  ImGui::TextDisabled("tag %s", o.tag().empty() ? "-" : o.tag().c_str());
  ImGui::Text("position %s", FormatVec3(o.position()).c_str());
  ImGui::Text("rotation %s", FormatVec3(o.rotation().ToEuler()).c_str());
  ImGui::Text("scale    %s", FormatVec3(o.localScale()).c_str());
  for (const auto& c : o.components()) {
    // The component's address is the id, so two of the same type open separately.
    if (!ImGui::TreeNodeEx(c.get(), ImGuiTreeNodeFlags_SpanAvailWidth, "%s", c->TypeName())) continue;
    // The same declarations the dump and the trace read, so what shows here
    // is what a dump would say.
    Fields fields;
    c->DeclareFields(fields);
    if (ImGui::BeginTable("fields", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
      for (const FieldInfo& f : fields.items()) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(f.name.c_str());
        ImGui::TableNextColumn();
        const std::string v = FormatFieldValue(f);
        // Passed through "%s" so that a percent sign in a value is not read as a format.
        ImGui::TextWrapped("%s", v.c_str());
      }
      ImGui::EndTable();
    }
    ImGui::TreePop();
  }
  // Before TreePop, so children are indented and their ids nest under this object.
  for (SceneObject* child : o.children()) ObjectNode(*child);
  ImGui::TreePop();
}

}  // namespace

void DrawInspector(Scene& scene, bool* open) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + 8, vp->WorkPos.y + 8), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(vp->WorkSize.x * 0.8f, vp->WorkSize.y * 0.6f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.85f);
  if (!ImGui::Begin("Inspector", open)) {
    // Begin needs its End even when it returns false, unlike the tree nodes and the table above.
    ImGui::End();
    return;
  }
  ImGui::Text("frame %lld  step %lld  time scale %s", static_cast<long long>(scene.frameCount()),
              static_cast<long long>(scene.stepCount()), FormatFloat(scene.timeScale()).c_str());
  ImGui::Separator();
  for (SceneObject* root : scene.roots()) ObjectNode(*root);
  ImGui::End();
}

}  // namespace plat::render
