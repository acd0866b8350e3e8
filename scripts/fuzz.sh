#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) and runs each for a fixed time on its seeds and dictionary.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      (default 30 s each, every target)
#
# The corpus of each target grows in build/fuzz/corpus/TARGET between runs;
# an input that crashes, hangs or leaks is kept in build/fuzz/findings/TARGET/
# and the script exits 1. FUZZ_JOBS sets the build's parallelism (default 2).
# docs/reliability.md says how to run longer and replay a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-30}
shift || true

./scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${FUZZ_JOBS:-2}"

# TARGET: its dictionary, then the files its corpus starts from.
seeds() {
  case "$1" in
    fuzz_scene) find scenes -name '*.scene.json' -o -path '*/templates/*.json' ;;
    fuzz_game) find scenes -name 'game.json' ;;
    fuzz_input_script) find scenes -name '*.input' ;;
    fuzz_bindings) echo scenes/input/bindings.json ;;
    fuzz_save) find fuzz/seeds/save -type f ;;
    fuzz_preferences) find fuzz/seeds/preferences -type f ;;
    *) echo "no seeds for $1" >&2; return 1 ;;
  esac
}
dictionary() {
  case "$1" in
    fuzz_scene | fuzz_game) echo fuzz/json.dict ;;
    *) echo "fuzz/${1#fuzz_}.dict" ;;
  esac
}

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$target"
  findings="build/fuzz/findings/$target"
  mkdir -p "$corpus" "$findings"
  # Seeds by content, so a renamed scene is not fuzzed twice.
  while read -r seed; do
    cp "$seed" "$corpus/seed-$(sha1sum "$seed" | cut -c1-16)"
  done < <(seeds "$target")
  echo "== $target: ${seconds} s"
  if ! (cd "build/fuzz" && "./$target" "$root/$corpus" -dict="$root/$(dictionary "$target")" \
          -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
          -artifact_prefix="$root/$findings/" -print_final_stats=1 2>"$root/build/fuzz/$target.log"); then
    failed+=("$target")
    tail -n 60 "build/fuzz/$target.log" >&2
  fi
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "build/fuzz/$target.log" || true
done

if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]} (inputs in build/fuzz/findings/)" >&2
  exit 1
fi
echo "fuzzing: nothing found"
