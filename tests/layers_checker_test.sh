#!/usr/bin/env bash
# The layer checker on a small tree that breaks each of its rules once: it
# must fail, name every broken rule with its file and line, and every arrow
# the page's picture gets wrong, and nothing else.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="$root/tests/data/layers"
cd "$tree" || exit 1
out="$(python3 "$root/tools/check-layers.py" --root . --doc architecture.md 2>&1 >/dev/null)"
rc=$?
if [ "$rc" -ne 1 ]; then
  echo "check-layers.py exited $rc on a tree with broken rules, not 1"
  exit 1
fi
diff <(printf '%s\n' "$out") expected.txt || { echo "unexpected report (above, < got, > expected)"; exit 1; }
