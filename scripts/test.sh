#!/usr/bin/env bash
# Every test of both builds: the native one, again under the address and
# undefined-behaviour sanitizers, then the Windows one under wine; then each
# fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
status=0
for preset in native native-asan windows; do
  echo "== $preset =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
done
bash scripts/fuzz.sh 60 || status=1
exit $status
