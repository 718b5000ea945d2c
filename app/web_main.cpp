// The window's loop in a browser: a page cannot block in a loop of its own
// (nothing would draw, no event would arrive), so each frame is one call
// from the browser's frame callback, and the program stays alive in the
// page when main has returned.
#include "app/window_game.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <utility>

namespace game {

namespace {

struct BrowserLoop {
  std::function<bool()> frame;
  std::function<int()> finish;
};
BrowserLoop* loop = nullptr;

void OneFrame() {
  if (loop->frame()) return;
  emscripten_cancel_main_loop();
  const int code = loop->finish();
  // The page says the game has ended (it cannot close itself).
  EM_ASM({ if (Module.onGameEnd) Module.onGameEnd($0); }, code);
}

}  // namespace

bool LoopInBrowser(std::function<bool()> frame, std::function<int()> finish) {
  if (!EM_ASM_INT({ return typeof window !== 'undefined'; })) return false;
  loop = new BrowserLoop{std::move(frame), std::move(finish)};
  // Frames at the browser's pace; never returns: what the caller holds on
  // its stack stays alive for the frames to use.
  emscripten_set_main_loop(OneFrame, 0, 1);
  return true;
}

void OfferFile(const std::string& path) {
  EM_ASM({ if (Module.onFileSaved) Module.onFileSaved(UTF8ToString($0)); }, path.c_str());
}

}  // namespace game

#else

namespace game {

bool LoopInBrowser(std::function<bool()>, std::function<int()>) { return false; }
void OfferFile(const std::string&) {}

}  // namespace game

#endif
