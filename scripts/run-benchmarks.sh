#!/bin/sh
# Runs every benchmark program of a build folder, then the whole-program
# comparisons (run-process-benchmarks.sh); each prints its ratios. Exits 1
# when any ratio is over its target or a benchmark failed, after all ran.
set -u
build="$1"
status=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" || status=1
  # What a benchmark wrote and removed (some make 100,000 files) is flushed
  # before the next one measures.
  sync
done
"$(dirname "$0")/run-process-benchmarks.sh" "$build" || status=1
exit $status
