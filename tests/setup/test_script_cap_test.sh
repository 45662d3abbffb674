#!/usr/bin/env bash
# scripts/test.sh's job cap, from the plan it prints (--plan builds and runs
# nothing): under --jobs N or LAUNCHER_TEST_JOBS=N the builds that run at once
# take N compile jobs at most together (one after another, N each), a suite's
# tests and the fuzz targets at a time no more than N; a cap that is no number
# is refused; without one, every core.
# Usage: test_script_cap_test.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
status=0
fail() { echo "FAIL: $*"; status=1; }

# check CAP PLAN: the plan's figures against the cap.
check() {
  local cap=$1 plan=$2
  local builds together tests fuzz
  builds=$(grep -o -- '-j[0-9]* (' <<<"$plan" | tr -dc '0-9\n' | paste -sd' ')
  tests=$(sed -n 's/.*tests at -j\([0-9]*\).*/\1/p' <<<"$plan")
  fuzz=$(sed -n 's/.*fuzz targets \([0-9]*\) at a time.*/\1/p' <<<"$plan")
  [ -n "$builds" ] && [ -n "$tests" ] && [ -n "$fuzz" ] || { fail "cap $cap: no plan in '$plan'"; return; }
  if grep -q "at once" <<<"$plan"; then
    together=$((${builds// /+}))
    [ "$together" -le "$cap" ] || fail "cap $cap: builds at once take $together jobs ($plan)"
  else
    for build in $builds; do [ "$build" -le "$cap" ] || fail "cap $cap: a build takes $build jobs ($plan)"; done
  fi
  [ "$tests" -le "$cap" ] || fail "cap $cap: tests at -j$tests ($plan)"
  [ "$fuzz" -le "$cap" ] || fail "cap $cap: $fuzz fuzz targets at a time ($plan)"
}

for cap in 1 2 3 4 5 6 8 12; do
  check "$cap" "$(bash "$source/scripts/test.sh" --jobs "$cap" --plan)"
  check "$cap" "$(LAUNCHER_TEST_JOBS=$cap bash "$source/scripts/test.sh" --plan)"
  check "$cap" "$(bash "$source/scripts/test.sh" "--jobs=$cap" --plan)"
done
grep -q "^test: $(nproc) cores," <<<"$(bash "$source/scripts/test.sh" --plan)" || fail "without a cap it does not take every core"
for bad in 0 x -3 ""; do
  if bash "$source/scripts/test.sh" --jobs "$bad" --plan >/dev/null 2>"${TMPDIR:-/tmp}/cap-refused.$$"; then
    fail "--jobs '$bad' was accepted"
  elif ! grep -q "takes a number of cores" "${TMPDIR:-/tmp}/cap-refused.$$"; then
    fail "--jobs '$bad' was refused without saying why"
  fi
done
rm -f "${TMPDIR:-/tmp}/cap-refused.$$"
# A plan touches nothing: the logs of a run that is going on (which runs this test) stay.
logs=$source/build/logs
if [ -d "$logs" ]; then
  before=$(ls "$logs")
  bash "$source/scripts/test.sh" --plan >/dev/null
  [ "$(ls "$logs")" = "$before" ] || fail "--plan changed build/logs"
fi
[ $status = 0 ] && echo "scripts/test.sh keeps to its job cap"
exit $status
