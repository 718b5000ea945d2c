#!/usr/bin/env bash
# Fails when BINARY needs desktop OpenGL or GLX: a phone has only GLES and
# EGL. Reads the ELF itself, so it checks cross-built binaries too.
set -euo pipefail
bin="$1"
needed="$(readelf -d "$bin" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')"
bad_libs="$(grep -E '^lib(GL|GLX|OpenGL)\.so' <<<"$needed" || true)"
bad_syms="$(nm -D --undefined-only "$bin" | grep -E ' glX|glXGetProcAddress' || true)"
# The prebuilt overlay backend opened the desktop library by name at run time.
bad_names="$(strings "$bin" | grep -E '^libGL\.so|^libGLX' || true)"
if [[ -n "$bad_libs$bad_syms$bad_names" ]]; then
  echo "$bin needs desktop GL or GLX:"
  printf '%s\n' $bad_libs $bad_syms $bad_names
  exit 1
fi
echo "$bin: GL through $(grep -E '^lib(GLESv2|EGL)' <<<"$needed" | tr '\n' ' ')only"
