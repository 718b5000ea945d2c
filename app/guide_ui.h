#pragma once
// The runner's words to the player, over the level: the hint at the start,
// the banner when an ending comes (with "Again" and "Next level"), and the
// pause panel. All of it sits in the safe area: below the round buttons at
// the top, above nothing that a finger holds.
// Layout in scene pixels (origin bottom left), drawn on ImGui's foreground.

#include <string>

#include "app/level_guide.h"
#include "platform/render/overlay.h"

namespace game {

// The top band the round buttons take, with a little air below: no text is
// laid out in it.
float ButtonBand(const plat::Vec2& screen);

// The hint's plate, just under the button band (an empty rect without a hint).
plat::render::Rect HintRect(const plat::Vec2& screen, const std::string& hint, void* font);

// Scene pixels from the top the level's own texts keep clear of this frame:
// the button band, and the hint while it shows.
float ReservedTop(const plat::Vec2& screen, const GuideState& guide, void* font);

enum class BannerButton { kNone, kAgain, kNext };
// `top`: the banner under the button band instead of low on the screen.
plat::render::Rect BannerRect(const plat::Vec2& screen, bool top = false);
plat::render::Rect BannerButtonRect(BannerButton b, const plat::Vec2& screen, bool top = false);
BannerButton HitBanner(const plat::Vec2& p, const plat::Vec2& screen, bool top = false);
// Where the guide's banner is now.
bool BannerOnTop(const GuideState& guide);

// Where the pointer cue's arrow tip is (scene pixels) while it shows: on the
// line from the screen's middle along its direction, at the edge of the safe
// area (under the button band, above the banner's place, clear of the sides).
bool PointerTip(const plat::Vec2& screen, const GuideState& guide, plat::Vec2& tip);

// The hint (while it shows) and the outcome banner (while it is up).
// `nextTitle` is what "Next level" leads to; `held` the banner button under
// a finger.
void DrawGuide(const plat::render::ScreenMap& map, const plat::Vec2& screen, void* font, const GuideState& guide,
               const std::string& nextTitle, BannerButton held);

// The controls as a finger would show them in a played-back run (no finger
// to follow): the stick under the held pointer, or at its rest place while a
// script pushes it; the top band kept for the runner's UI.
plat::render::ControlsView PlaybackControls(plat::Scene& scene, const GuideState& guide, void* font);

// Everything the window draws over a playing level (the buttons, the hint,
// the banner), for pictures drawn without a window.
void DrawPlayerUi(const plat::render::ScreenMap& map, const plat::Vec2& screen, void* font, const GuideState& guide,
                  const std::string& nextTitle);

// Paused: what to touch to go on (and the keys, for a desktop).
void DrawPausePanel(const plat::render::ScreenMap& map, const plat::Vec2& screen, void* font);

}  // namespace game
