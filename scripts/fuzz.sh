#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, the fuzz preset) and runs each over its seed
# corpus for a bounded time, all at once: scripts/fuzz.sh [seconds per target,
# default 60]; FUZZ_JOBS caps how many run at once (all four by default). Each target's output goes to build/fuzz/logs/<target>.log; what
# it ran is printed when it ends, the end of its log when it failed. What a run adds
# to the corpus stays in build/fuzz/corpus/; an input that fails is written to
# build/fuzz/artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
# scripts/test.sh has run it already.
[ -n "${LAUNCHER_SETUP_DONE:-}" ] || bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
# The targets' trees live in memory where there is a tmpfs: the disk's own cost
# would otherwise set the pace of the update step.
if [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
logs=build/fuzz/logs
mkdir -p "$logs"

# fuzz TARGET: one target for the given seconds, into its log.
fuzz() {
  local target=$1
  mkdir -p "build/fuzz/corpus/$target" "build/fuzz/artifacts/$target"
  # The marker is read in pieces of 16 KB: its inputs may span a few.
  local max_len=4096
  if [ "$target" = restart_marker ]; then max_len=40000; fi
  # Memory is bounded: a run past 1 GB (the sanitizer's quarantine of freed blocks
  # holds a quarter of that) fails as a crash does.
  "build/fuzz/bin/$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 -max_len=$max_len -print_final_stats=1 \
    -artifact_prefix="build/fuzz/artifacts/$target/" "build/fuzz/corpus/$target" "fuzz/corpus/$target" \
    >"$logs/$target.log" 2>&1
}

targets=(update_step text_ops restart_marker application_id)
at_once=${FUZZ_JOBS:-${#targets[@]}}
echo "fuzz: ${targets[*]} (${seconds} s each, $at_once at a time)"
declare -A running=()
status=0
while [ ${#targets[@]} -gt 0 ] || [ ${#running[@]} -gt 0 ]; do
  if [ ${#targets[@]} -gt 0 ] && [ ${#running[@]} -lt "$at_once" ]; then
    fuzz "${targets[0]}" &
    running[$!]=${targets[0]}
    targets=("${targets[@]:1}")
    continue
  fi
  finished=0
  wait -n -p finished "${!running[@]}" && code=0 || code=$?
  target=${running[$finished]}
  unset "running[$finished]"
  if [ "$code" = 0 ]; then
    echo "== fuzz $target (${seconds} s): passed =="
    grep -E '^Done [0-9]+ runs|^stat::(new_units_added|peak_rss_mb)' "$logs/$target.log" || true
  else
    echo "== fuzz $target (${seconds} s): FAILED (exit $code) =="
    tail -n 100 "$logs/$target.log"
    status=1
  fi
done
exit $status
