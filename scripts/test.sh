#!/usr/bin/env bash
# Every test of both builds: the native one, again under the address and
# undefined-behaviour sanitizers, and the Windows one under wine; then each
# fuzz target for a minute. The four builds run at once, each suite's tests
# start as soon as its build is done and run in parallel, and the fuzz targets
# run side by side. Each part writes to its own log in build/logs/; its
# summary is printed when it ends, its whole log when it failed. The exit
# status is 1 when any part failed.
#   scripts/test.sh [--jobs N] [--plan]
# --jobs N (or LAUNCHER_TEST_JOBS=N): take at most N cores, on a shared
# machine; by default every core. --plan: print the jobs it would run and stop.
set -euo pipefail
cd "$(dirname "$0")/.."
cap=${LAUNCHER_TEST_JOBS-} plan_only=""
capped=${LAUNCHER_TEST_JOBS+yes}
while [ $# -gt 0 ]; do
  case $1 in
    --jobs) cap=${2:-} capped=yes; shift $(($# > 1 ? 2 : 1)) ;;
    --jobs=*) cap=${1#--jobs=} capped=yes; shift ;;
    --plan) plan_only=1; shift ;;
    *) echo "usage: scripts/test.sh [--jobs N] [--plan]  (not understood: $1)" >&2; exit 2 ;;
  esac
done
if [ -n "$capped" ] && ! [[ $cap =~ ^[1-9][0-9]*$ ]]; then
  echo "scripts/test.sh: --jobs (or LAUNCHER_TEST_JOBS) takes a number of cores, 1 or more, not '$cap'" >&2
  exit 2
fi
if [ -z "$plan_only" ]; then
  bash scripts/setup.sh
  export LAUNCHER_SETUP_DONE=1
fi

# The compilers share the cores by what each build costs and by how long the
# tests wait for it (in compiler time the build under the sanitizers costs about
# twice the native one or the Windows one, whose tests take longest; the fuzz
# targets a fifth of it), and the memory: a compiler under the sanitizers takes
# up to 750 MB here, so each job is given 1 GB. With fewer than four jobs
# (cores or memory), the builds run one after another, each with all of them.
# A cap is a bound: the builds' shares are rounded down (each at least one),
# so that together they take no more than it.
cores=$(nproc)
if [ -n "$cap" ] && [ "$cap" -lt "$cores" ]; then cores=$cap; fi
memory_jobs=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
[ "$memory_jobs" -ge 1 ] || memory_jobs=1
jobs=$((cores < memory_jobs ? cores : memory_jobs))
declare -A weight=([native]=2 [native-asan]=5 [windows]=4 [fuzz]=1) build_jobs=()
for preset in "${!weight[@]}"; do
  if [ "$jobs" -lt 4 ]; then build_jobs[$preset]=$jobs
  elif [ -n "$cap" ]; then build_jobs[$preset]=$(((jobs * weight[$preset]) / 12)); [ "${build_jobs[$preset]}" -ge 1 ] || build_jobs[$preset]=1
  else build_jobs[$preset]=$(((jobs * weight[$preset] + 11) / 12)); fi
done
# Most tests wait on the programs they start more than they compute; a third
# of the cores for each suite keeps all of them busy.
test_jobs=$(((cores + 2) / 3))
# The four fuzz targets run side by side; under a cap, a third of it at a time
# (each target keeps a core busy for its minute).
FUZZ_JOBS=4
if [ -n "$cap" ] && [ "$test_jobs" -lt 4 ]; then FUZZ_JOBS=$test_jobs; fi
export FUZZ_JOBS
echo "test: $cores cores${cap:+ (capped at $cap)}, $memory_jobs GB free: builds at -j${build_jobs[native]} (native)," \
  "-j${build_jobs[native-asan]} (native-asan), -j${build_jobs[windows]} (windows), -j${build_jobs[fuzz]} (fuzz)" \
  "$([ "$jobs" -ge 4 ] && echo "at once" || echo "one after another"); tests at -j$test_jobs; fuzz targets $FUZZ_JOBS at a time"
[ -z "$plan_only" ] || exit 0
logs=build/logs
mkdir -p "$logs"
rm -f "$logs"/*.log

# step NAME COMMAND...: runs one step of a part into the part's log, timed.
step() {
  local name=$1 start=$SECONDS
  shift
  echo "-- $name: $*" >>"$log"
  if "$@" >>"$log" 2>&1; then
    echo "$name $((SECONDS - start)) s" >>"$times"
  else
    echo "$name failed after $((SECONDS - start)) s" >>"$times"
    return 1
  fi
}

# The Windows tests' wine server: one for the whole suite, in the build's own
# prefix, kept while no wine program runs (the release's builds run none for a
# minute), with wine's services started here once. A service that a test
# started would inherit that test's output and keep ctest waiting on it until
# the service left, seconds after the test.
wine_server() {
  local prefix=$PWD/build/windows/wineprefix
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  if [ "$1" = start ]; then
    WINEPREFIX=$prefix wineserver -p && build/windows/wine-run cmd /c exit 0
  fi
}

# part PRESET: configure, build, then its tests (the fuzz preset: its targets).
part() {
  local preset=$1
  log=$logs/$preset.log times=$logs/$preset.times
  : >"$times"
  step configure cmake --preset "$preset" || return 1
  local prefix=""
  if [ "$preset" = windows ]; then
    # The prefix (which wine-run makes on first use) is made while the build runs.
    build/windows/wine-run cmd /c exit 0 >"$logs/windows-prefix.log" 2>&1 &
    prefix=$!
  fi
  local build=(cmake --build --preset "$preset" -j "${build_jobs[$preset]}")
  # Short of cores or memory: one build at a time.
  if [ -n "${serial_builds:-}" ]; then build=(flock "$logs/.build-lock" "${build[@]}"); fi
  step build "${build[@]}" || return 1
  case $preset in
    fuzz) step fuzz bash scripts/fuzz.sh 60 ;;
    windows)
      step prefix wait "$prefix" || return 1
      trap 'wine_server stop' EXIT
      trap 'exit 130' INT TERM
      step wine-server wine_server start || return 1
      step tests ctest --preset "$preset" -j "$test_jobs" ;;
    *) step tests ctest --preset "$preset" -j "$test_jobs" ;;
  esac
}

# What is printed of a part when it ends: its steps' times; for the test
# suites, the summary and the slowest tests; for the fuzz targets, what each ran;
# the whole log when it failed.
report() {
  local preset=$1 status=$2
  log=$logs/$preset.log
  echo "== $preset: $([ "$status" = 0 ] && echo passed || echo FAILED) ($(paste -sd, "$logs/$preset.times" | sed 's/,/, /g')) =="
  if [ "$status" != 0 ]; then
    cat "$log"
  elif [ "$preset" = fuzz ]; then
    grep -E '^== fuzz|^Done [0-9]+ runs' "$log" || true
  else
    grep -E 'tests passed|Total Test time' "$log" || true
    echo "slowest:"
    grep -E '^ *[0-9]+/[0-9]+ Test +#' "$log" | awk '{ print $(NF-1), $4 }' | sort -rn |
      awk 'NR <= 5 { printf "  %7.2f s  %s\n", $1, $2 }'
  fi
}

[ "$jobs" -ge 4 ] || serial_builds=1
declare -A parts=()
for preset in native native-asan windows fuzz; do
  part "$preset" &
  parts[$!]=$preset
done
status=0
while [ ${#parts[@]} -gt 0 ]; do
  finished=0
  wait -n -p finished "${!parts[@]}" && code=0 || code=$?
  report "${parts[$finished]}" "$code"
  [ "$code" = 0 ] || status=1
  unset "parts[$finished]"
done
echo "== all: $([ $status = 0 ] && echo passed || echo FAILED) in $SECONDS s =="
exit $status
