#!/usr/bin/env bash
# Cross-builds for 64-bit Arm Linux into DIR (default build-arm64/): installs
# the cross compiler, qemu-user and the arm64 versions of the packages in
# tools/packages.txt when they are missing, then configures with
# cmake/aarch64-linux-gnu.cmake. Extra arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-arm64}"
shift || true

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
# Native tools, then the target's libraries. Architecture-independent
# packages (headers only) come once, for the machine's architecture.
tools=(g++-aarch64-linux-gnu qemu-user cmake make pkg-config)
libs=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  case "$pkg" in
    g++|cmake|make|pkg-config|dpkg-dev|patch) ;;
    # The fuzz targets build only natively, with the machine's own clang.
    clang-*|libclang-rt-*) ;;
    nlohmann-json3-dev) tools+=("$pkg") ;;
    *) libs+=("$pkg:arm64") ;;
  esac
done < "$root/tools/packages.txt"
missing=()
for pkg in "${tools[@]}" "${libs[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "build-arm64: installing ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx arm64 || $sudo dpkg --add-architecture arm64
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

bash "$root/tools/bullet-source.sh"
bash "$root/tools/build.sh" "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DGAME_WERROR=ON "$@"
