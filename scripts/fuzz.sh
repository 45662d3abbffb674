#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, the fuzz preset) and runs each over its seed
# corpus for a bounded time: scripts/fuzz.sh [seconds per target, default 60].
# What a run adds to the corpus stays in build/fuzz/corpus/; an input that fails
# is written to build/fuzz/artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
# The targets' trees live in memory where there is a tmpfs: the disk's own cost
# would otherwise set the pace of the update step.
if [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
status=0
for target in update_step text_ops restart_marker application_id; do
  echo "== fuzz $target (${seconds} s) =="
  mkdir -p "build/fuzz/corpus/$target" "build/fuzz/artifacts/$target"
  # The marker is read in pieces of 16 KB: its inputs may span a few.
  max_len=4096
  if [ "$target" = restart_marker ]; then max_len=40000; fi
  # Memory is bounded: a run past 1 GB (the sanitizer's quarantine of freed blocks
  # holds a quarter of that) fails as a crash does.
  "build/fuzz/bin/$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 -max_len=$max_len -print_final_stats=1 \
    -artifact_prefix="build/fuzz/artifacts/$target/" "build/fuzz/corpus/$target" "fuzz/corpus/$target" || status=1
done
exit $status
