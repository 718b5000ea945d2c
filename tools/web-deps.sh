#!/usr/bin/env bash
# Installs what the WebAssembly build needs and builds its libraries once:
# Debian's emscripten, node and chromium packages; SDL2 and Dear ImGui from
# Debian's source packages, compiled for wasm into a cache folder outside the
# checkout, keyed by the emscripten and package versions, so a later run
# finds them built. Prints the cache folder (the prefix CMake searches) as
# its last line. Bullet is built by the game's own CMake from its source
# package (tools/bullet-source.sh), as for every target.
#
# Emscripten's own SDL port would download SDL's sources at link time; that
# fails offline, and Debian's emscripten freezes its port cache anyway.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
log() { echo "web-deps: $*" >&2; }

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
need=(emscripten nodejs chromium patch dpkg-dev libstb-dev nlohmann-json3-dev libgtest-dev)
missing=()
for pkg in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
# A node from elsewhere than Debian (any 18 or later) serves as well.
if command -v node >/dev/null && [[ " ${missing[*]} " == *" nodejs "* ]]; then
  missing=("${missing[@]/nodejs/}")
fi
missing=(${missing[@]+"${missing[@]}"})
if ((${#missing[@]})); then
  log "installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
fi

# em++ runs its JS passes under the machine's node; one not from Debian
# does not see Debian's acorn without this.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
em_version="$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')"
[[ -n "$em_version" ]] || { log "cannot read emcc's version"; exit 1; }

version_of() { apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | head -1; }
# The source packages need a deb-src entry; tools/setup.sh writes it.
if [[ -z "$(version_of libsdl2)" || -z "$(version_of imgui)" ]]; then
  bash "$root/tools/setup.sh" >&2
  if [[ -z "$(version_of libsdl2)" || -z "$(version_of imgui)" ]]; then
    $sudo apt-get update -qq
  fi
fi
sdl_version="$(version_of libsdl2)"
imgui_version="$(version_of imgui)"
[[ -n "$sdl_version" && -n "$imgui_version" ]] ||
  { log "no source package for libsdl2 or imgui: is there a deb-src entry? (tools/setup.sh)"; exit 1; }

stb_version="$(dpkg-query -W -f='${Version}' libstb-dev:"$(dpkg --print-architecture)")"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/physics_gags/web-emscripten-$em_version"
prefix="$cache/sdl2-$sdl_version+imgui-$imgui_version+stb-$stb_version"
if [[ -f "$prefix/.done" ]]; then
  echo "$prefix"
  exit 0
fi

work="$cache/work"
rm -rf "$work" "$prefix"
mkdir -p "$work"
(cd "$work" && apt-get source -qq libsdl2="$sdl_version" imgui="$imgui_version" >&2 2>&1) ||
  { log "apt-get source failed"; exit 1; }
sdl_src="$(find "$work" -maxdepth 1 -type d -name 'libsdl2-*' | head -1)"
imgui_src="$(find "$work" -maxdepth 1 -type d -name 'imgui-*' | head -1)"
# A wasm SDL from an earlier run of this script, with the same versions, is
# taken as it is: its configure is the slow part.
for old in "$cache"/sdl2-"$sdl_version"+*; do
  if [[ "$old" != "$prefix" && -f "$old/.sdl-done" ]]; then
    mkdir -p "$prefix"
    cp -a "$old/." "$prefix/"
    rm -f "$prefix/.done"
    break
  fi
done

# SDL: the emscripten video driver over WebGL (SDL's GLES/EGL path), no
# threads (a page with threads needs cross-origin isolation headers from its
# server), static. Configure runs emcc for every check: a few minutes.
if [[ ! -f "$prefix/.sdl-done" ]]; then
log "building SDL $sdl_version for wasm (configure takes a few minutes)"
emcmake cmake -S "$sdl_src" -B "$work/sdl-build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_THREADS=OFF \
  -DSDL_PTHREADS=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_OPENGLES=ON \
  > "$work/sdl-configure.log" 2>&1 || { tail -30 "$work/sdl-configure.log" >&2; exit 1; }
cmake --build "$work/sdl-build" -j"${JOBS:-$(nproc)}" > "$work/sdl-build.log" 2>&1 ||
  { tail -30 "$work/sdl-build.log" >&2; exit 1; }
cmake --install "$work/sdl-build" > /dev/null
touch "$prefix/.sdl-done"
fi

# Dear ImGui: the core, with the stb headers it carries (Debian's own build
# links a shared libstb instead, which a wasm program cannot load), and the
# SDL and GLES 3 backend sources, compiled by the game's build as natively.
log "building Dear ImGui $imgui_version for wasm"
mkdir -p "$prefix/include/imgui/backends" "$prefix/lib/pkgconfig" "$work/imgui-build"
cp "$imgui_src"/imgui.h "$imgui_src"/imconfig.h "$imgui_src"/imgui_internal.h \
   "$imgui_src"/imstb_*.h "$prefix/include/imgui/"
cp "$imgui_src"/backends/imgui_impl_sdl.* "$imgui_src"/backends/imgui_impl_opengl3* \
   "$prefix/include/imgui/backends/"
objs=()
for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo; do
  em++ -O2 -std=c++17 -ffp-contract=off -c "$imgui_src/$f.cpp" -I"$imgui_src" -o "$work/imgui-build/$f.o"
  objs+=("$work/imgui-build/$f.o")
done
# stb's image reader and writer (the game's PNGs), from Debian's libstb-dev headers.
mkdir -p "$prefix/include/stb"
cp /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h "$prefix/include/stb/"
printf '#define STB_IMAGE_IMPLEMENTATION\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image.h>\n#include <stb_image_write.h>\n' \
  > "$work/imgui-build/stb.c"
emcc -O2 -c "$work/imgui-build/stb.c" -I"$prefix/include/stb" -o "$work/imgui-build/stb.o"
objs+=("$work/imgui-build/stb.o")
emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
cat > "$prefix/lib/pkgconfig/imgui.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include/imgui
libdir=\${prefix}/lib

Name: imgui
Description: Dear ImGui $imgui_version for wasm
Version: ${imgui_version%%+*}
Cflags: -I\${includedir} -I\${prefix}/include/stb
Libs: -L\${libdir} -limgui
EOF

rm -rf "$work"
touch "$prefix/.done"
log "built into $prefix"
echo "$prefix"
