#pragma once
// The window's sound: the device, the level being played, the interface's
// clicks, the mute button's setting (remembered between runs) and the app's
// lifecycle (silent in the background, back on return). With no device the
// window plays on in silence, having said so once.

#include <string>

#include "app/game_audio.h"
#include "app/session.h"

namespace game {

class WindowAudio {
 public:
  void Open(const std::string& assets, bool quiet);
  void Attach(LevelSession& session) { audio_.Attach(session); }
  // After each frame: `stopped` when the level stands still (paused, the
  // menu, the background), which holds the scene's sounds where they are.
  void AfterFrame(bool stopped);
  void SetForeground(bool foreground) { audio_.SetForeground(foreground); }
  void ToggleMute();
  bool muted() const { return audio_.muted(); }
  bool deviceRunning() const { return audio_.deviceRunning(); }
  void Click() { audio_.PlayUi("ui_click"); }
  void MenuOpened() { audio_.PlayUi("ui_open"); }
  void MenuClosed() { audio_.PlayUi("ui_close"); }

 private:
  GameAudio audio_;
};

}  // namespace game
