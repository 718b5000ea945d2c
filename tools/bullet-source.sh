#!/usr/bin/env bash
# Fetches Bullet's source from Debian's archive, once, into the cache folder
# the build looks in (cmake/bullet.cmake):
#
#   ${XDG_CACHE_HOME:-~/.cache}/physics_gags/bullet-3.24+dfsg/
#
# Source packages need a deb-src entry: this adds one file of its own,
# /etc/apt/sources.list.d/physics-gags-src.sources, for the same archive,
# suite and signing key as the machine's Debian entry, refreshes only that
# list, and changes nothing else of apt's set-up. apt checks what it
# downloads against the archive's signed index; dpkg-source unpacks it with
# Debian's own patches applied. A second run finds the folder and does
# nothing. docs/determinism.md says why Bullet is built from source.
set -euo pipefail
version=3.24+dfsg-2                   # Debian 12's; cmake/bullet.cmake names the folder
cache="${XDG_CACHE_HOME:-$HOME/.cache}/physics_gags"
dest="$cache/bullet-${version%-*}"
[[ -f "$dest/src/LinearMath/btScalar.h" ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
list=/etc/apt/sources.list.d/physics-gags-src.sources
if [[ ! -f "$list" ]]; then
  # The archive and key of the machine's own Debian entry, where there is one.
  uri=http://deb.debian.org/debian
  key=/usr/share/keyrings/debian-archive-keyring.gpg
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    stanza="$(awk -v RS= '/Suites:[^\n]*bookworm( |$|\n)/ && /Types:[^\n]*deb/ {print; exit}' \
      /etc/apt/sources.list.d/debian.sources)"
    u="$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' <<<"$stanza" | head -1)"
    k="$(sed -n 's/^Signed-By: *\(.*\)/\1/p' <<<"$stanza" | head -1)"
    [[ -n "$u" ]] && uri="$u"
    [[ -n "$k" ]] && key="$k"
  fi
  echo "bullet-source: adding $list (deb-src $uri bookworm main)"
  $sudo tee "$list" >/dev/null <<LIST
# Added by physics_gags' tools/bullet-source.sh: Debian's source packages,
# so the game's build can fetch Bullet's source (apt-get source bullet).
Types: deb-src
URIs: $uri
Suites: bookworm
Components: main
Signed-By: $key
LIST
fi
# Refresh the source index of that one file only.
$sudo apt-get update -qq -o Dir::Etc::sourcelist="$list" -o Dir::Etc::sourceparts=- \
  -o APT::Get::List-Cleanup=0

command -v dpkg-source >/dev/null || {
  echo "bullet-source: dpkg-source missing (package dpkg-dev, tools/setup.sh installs it)"; exit 1; }
mkdir -p "$cache"
work="$(mktemp -d "$cache/.bullet.XXXXXX")"
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -qq --download-only "bullet=$version" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
[[ -f "$work/bullet_$version.dsc" ]] || { echo "bullet-source: apt-get source bullet=$version failed"; exit 1; }
# (Its note that the .dsc's maintainer signature cannot be checked without
# debian-keyring is expected: apt has checked the files' hashes already.)
dpkg-source -x "$work/bullet_$version.dsc" "$work/tree" >"$work/unpack.log" 2>&1 ||
  { cat "$work/unpack.log"; exit 1; }
rm -rf "$dest"
mv "$work/tree" "$dest"
echo "bullet-source: Bullet $version in $dest"
