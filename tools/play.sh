#!/usr/bin/env bash
# Sets up, builds and plays a level (default: the project's default level, in a
# window when there is a display).
# Extra arguments go to the game, e.g.: tools/play.sh --level motorcycle --frames 300
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$root/build" > /dev/null
if (($# == 0)) && [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  # Nothing to show a window on: play the default level's scripted launch and
  # print what a viewer would see.
  echo "play: no display; playing a scripted launch headless"
  set -- --headless --frames 400 --input "$root/assets/scripts/motorcycle_launch.txt"
fi
exec "$root/build/game" "$@"
