#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang-14 under the address and
# undefined-behaviour sanitizers, and runs each on a corpus seeded from
# assets/ and the bad fixtures in tests/data/.
#
#   tools/fuzz.sh [--time SECONDS | --runs N] [--jobs J] [--corpus DIR] [TARGET...]
#
# --time gives each target that many seconds (default 8); --runs that many
# executions instead. --jobs runs that many targets at once (default 1).
# --corpus keeps the corpora and crashes under DIR (default build-fuzz), so a
# long run and the short one of tools/test.sh can go side by side.
# TARGETs are level, template, animation, project, input_script (default
# all). Corpora grow in build-fuzz/corpus/; a crash, leak or timeout leaves
# its input in build-fuzz/crashes/TARGET/ and makes the exit code non-zero:
# make it a fixture in tests/data/bad/ with a test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"
work="$out"
limit=(-max_total_time=8)
jobs=1
targets=()
while (($#)); do
  case "$1" in
    --time) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --corpus) work="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
((${#targets[@]})) || targets=(level template animation project input_script)

if ! command -v clang++-14 >/dev/null; then
  echo "fuzz: clang++-14 not found; fuzzing skipped (tools/packages.txt lists clang-14)"
  exit 0
fi
# Every log stays inside the build folder, which the repository ignores.
if [[ ! -f "$out/CMakeCache.txt" ]]; then
  mkdir -p "$out"
  CXX=clang++-14 cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_FUZZ=ON \
    -DGAME_WERROR=ON >"$out/configure.log" 2>&1 || { cat "$out/configure.log"; exit 1; }
fi
cmake --build "$out" -j"${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}" >"$out/build.log" 2>&1 ||
  { tail -40 "$out/build.log"; exit 1; }

seeds() {
  case "$1" in
    level) ls "$root"/assets/levels/*.json "$root"/tests/data/bad/levels/*.json \
              "$root"/tests/data/game/levels/*.json "$root"/tests/data/runaway/levels/*.json ;;
    template) ls "$root"/assets/templates/*.json "$root"/tests/data/bad/templates/*.json \
                 "$root"/tests/data/game/templates/*.json ;;
    animation) ls "$root"/assets/animations/*.json "$root"/tests/data/bad/animations/*.json ;;
    project) ls "$root"/assets/project.json "$root"/tests/data/game/project.json ;;
    input_script) ls "$root"/assets/scripts/*.txt ;;
  esac
}

# intercept_tls_get_addr=0: the leak checker's own record of the thread
# storage that run-time-loaded libraries (the GL driver's) hand out can hold
# a bogus block, and scanning it kills the checker at exit; whether it does
# depends only on how the binary happens to be laid out. Our code's
# thread-locals are the program's own and are still scanned.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
run() {
  local t="$1" corpus="$work/corpus/$1" crashes="$work/crashes/$1" log="$work/fuzz_$1.log"
  mkdir -p "$corpus" "$crashes"
  seeds "$t" | while read -r f; do cp -n "$f" "$corpus/seed-$(basename "$f")"; done
  if [[ "$t" == level ]]; then  # a level with its input script after "#input"
    { cat "$root/assets/levels/motorcycle.json"; printf '\n#input\n'
      cat "$root/assets/scripts/motorcycle_launch.txt"; } >"$corpus/seed-motorcycle-launch"
  fi
  if "$out/fuzz/fuzz_$t" "$corpus" -dict="$root/fuzz/game.dict" "${limit[@]}" -timeout=20 \
       -rss_limit_mb=2048 -artifact_prefix="$crashes/" -print_final_stats=1 \
       >"$log" 2>&1; then
    echo "fuzz $t: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" |
      grep -o '[0-9]*$') runs, nothing found"
  else
    echo "fuzz $t: FOUND a fault, input in $crashes/ (log: $log)"
    grep -m3 -E 'ERROR|SUMMARY|runtime error' "$log" || true
    return 1
  fi
}

status=0
running=0
for t in "${targets[@]}"; do
  if ((running >= jobs)); then wait -n || status=1; ((running--)); fi
  run "$t" &
  ((++running))
done
while ((running > 0)); do wait -n || status=1; ((running--)); done
exit $status
