#!/usr/bin/env bash
# Plays every level listed in assets/menu.json headless with each of its input
# scripts and draws the listed frames offscreen (no display or GPU needed) into
# one picture per level, docs/images/LEVEL.png: a row per script, a column per
# frame. Extra arguments go to the game, e.g.: tools/contact-sheet.sh --level hammer
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ ! -x "$root/build/game" || "${CONTACT_SHEET_BUILD:-1}" == 1 ]]; then
  bash "$root/tools/build.sh" "$root/build" > /dev/null
fi
exec "$root/build/game" --assets "$root/assets" --contact-sheet "$root/docs/images" "$@"
