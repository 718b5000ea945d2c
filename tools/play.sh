#!/usr/bin/env bash
# Sets up, builds and plays a level (default: the project's default level).
# Extra arguments go to the game, e.g.: tools/play.sh --level motorcycle --frames 300
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$root/build" > /dev/null
if (($# == 0)); then
  set -- --headless --frames 400 --input "$root/assets/scripts/motorcycle_launch.txt"
fi
exec "$root/build/game" "$@"
