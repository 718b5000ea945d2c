// The window's overlay: the touch buttons, the debug windows and the
// banner that says why the level stands still.
#include <imgui.h>

#include "app/window_game.h"

namespace game {

void WindowGame::Toast(const std::string& text) {
  toast_ = text;
  toastUntil_ = clock_ + 2.5;
}

void WindowGame::TouchUi() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Laid out in what the window shows of the screen: none of it cropped off.
  const plat::render::UiFrame ui =
      plat::render::MapUi(session_->scene().settings().screenSize, display.x, display.y);
  const plat::render::ScreenMap& map = ui.map;
  const Vec2 screen = ui.screen;
  if (menu_.visible()) {
    menu_.Draw(map, screen, view_.overlay().uiFont(), [this](size_t i) { return thumbs_.Get(i); });
  } else {
    DrawGuide(map, screen, view_.overlay().uiFont(), session_->guide(), nextTitle_, bannerHeld_);
    if (paused_ && session_->runtime().fault().empty()) DrawPausePanel(map, screen, view_.overlay().uiFont());
    DrawTouchButtons(map, screen, paused_, held_, audio_.muted());
  }
  if (loadError_.empty()) return;
  // The loader's one line, wrapped to the screen, over whatever plays on.
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  const float px = 22.0f * map.scale, wrap = display.x - 28.0f;
  const std::string text = "Not loaded: " + loadError_;
  const ImVec2 size = ImGui::GetFont()->CalcTextSizeA(px, 1e9f, wrap, text.c_str());
  const float y = display.y * 0.5f - size.y * 0.5f;
  fg->AddRectFilled(ImVec2(0, y - 12), ImVec2(display.x, y + size.y + 12), IM_COL32(150, 20, 20, 235));
  fg->AddText(ImGui::GetFont(), px, ImVec2(14, y), IM_COL32(255, 255, 255, 255), text.c_str(), nullptr, wrap);
}

void WindowGame::DebugUi() {
  if (inspector_) plat::render::DrawInspector(session_->scene(), &inspector_);
  TouchUi();
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  std::string banner;
  if (paused_ && !menu_.visible()) banner = "PAUSED   tap the play button (or P) to go on   N: one step";
  else if (unfocused_) banner = "PAUSED while the window is not focused";
  if (!session_->runtime().fault().empty())
    banner = "STOPPED: " + session_->runtime().fault() + "   R: restart";
  if (clock_ < toastUntil_) banner += (banner.empty() ? "" : "   ") + toast_;
  if (!banner.empty()) {
    // At the bottom, clear of the debug windows that open at the top.
    const ImVec2 size = ImGui::CalcTextSize(banner.c_str());
    const float y = ImGui::GetIO().DisplaySize.y - size.y - 12.0f;
    fg->AddRectFilled(ImVec2(4, y - 4), ImVec2(size.x + 16, y + size.y + 4), IM_COL32(0, 0, 0, 160), 4.0f);
    fg->AddText(ImVec2(10, y), IM_COL32(255, 255, 255, 255), banner.c_str());
  }
}

}  // namespace game
