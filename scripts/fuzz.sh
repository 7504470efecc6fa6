#!/usr/bin/env bash
# Fuzzes the replay script parser, the picture loading and the particle plist reader with
# libFuzzer (the clang preset), from seed corpora made of the project's own scripts and assets.
#
#   bash scripts/fuzz.sh [--seconds N | --runs N] [--seeds-only] [TARGET...]
#
# TARGET is replay, picture or particles (default: all three, side by side). Each fuzzes for
# N seconds (default 60), or for N inputs from a fixed seed (--runs: the same inputs every time
# on an empty corpus, as in CI); --seeds-only runs each seed once instead. Inputs that reach new code
# are kept in build/clang/fuzz/TARGET/corpus/ for the next run; an input that fails is saved as
# build/clang/fuzz/TARGET/crash-* (or oom-, leak-, timeout-) and the script exits 1. Replay one
# with build/clang/fuzz/fuzz_TARGET FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
runs=""
seeds_only=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --seeds-only) seeds_only=1; shift ;;
    replay|picture|particles) targets+=("$1"); shift ;;
    *) echo "usage: bash scripts/fuzz.sh [--seconds N | --runs N] [--seeds-only] [replay|picture|particles]..." >&2
       exit 2 ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(replay picture particles)

bash scripts/install-deps.sh
cmake --preset clang >/dev/null
cmake --build --preset clang --target "${targets[@]/#/fuzz_}"

# The seeds: the project's own replay scripts, its small pictures (and a few as WebP, as the
# page packs them), its particle definitions.
seeds() {
  case "$1" in
    replay) find docs/replays -name '*.txt' ;;
    picture) find assets -name '*.png' -size -4k; find fuzz/seeds -name '*.webp' ;;
    particles) find assets -name '*.plist' ;;
  esac
}

out=build/clang/fuzz
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
if [ -n "$runs" ]; then limit=(-runs="$runs" -seed=1); else limit=(-max_total_time="$seconds"); fi
pids=()
for t in "${targets[@]}"; do
  dir="$out/$t"
  mkdir -p "$dir/corpus"
  bin="build/clang/fuzz/fuzz_$t"
  if [ "$seeds_only" = 1 ]; then
    mapfile -t files < <(seeds "$t")
    "$bin" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$dir/" "${files[@]}" >"$dir/log.txt" 2>&1 &
  else
    rm -rf "$dir/seeds" && mkdir -p "$dir/seeds"
    seeds "$t" | xargs -r cp -t "$dir/seeds"
    "$bin" "${limit[@]}" -rss_limit_mb=2048 -timeout=10 -dict="fuzz/$t.dict" \
      -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" "$dir/seeds" >"$dir/log.txt" 2>&1 &
  fi
  pids+=($!)
done

rc=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    if [ "$seeds_only" = 1 ]; then
      echo "fuzz $t: $(grep -c '^Executed' "$out/$t/log.txt") seeds, clean"
    else
      n=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$out/$t/log.txt" | grep -o '[0-9]*$' || echo '?')
      secs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$out/$t/log.txt" | grep -o '[0-9]* second' | grep -o '[0-9]*' || echo '?')
      cov=$(grep -o 'cov: [0-9]*' "$out/$t/log.txt" | tail -1 | grep -o '[0-9]*$' || echo '?')
      echo "fuzz $t: $n inputs in $secs s, coverage $cov edges, $(ls "$out/$t/corpus" | wc -l) in the corpus, clean"
    fi
  else
    echo "fuzz $t: FAILED (log: $out/$t/log.txt)" >&2
    grep -E 'ERROR|runtime error|SUMMARY|fuzz: |Test unit written' "$out/$t/log.txt" | head -8 >&2 || true
    rc=1
  fi
done
exit "$rc"
