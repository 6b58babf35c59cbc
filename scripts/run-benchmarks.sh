#!/bin/sh
# Runs every benchmark program of a build folder; each prints its ratios.
set -u
build="$1"
status=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" || status=1
done
exit $status
