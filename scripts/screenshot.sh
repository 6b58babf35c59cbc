#!/bin/sh
# Takes a picture of the built window under a virtual X server.
# Usage: scripts/screenshot.sh OUTPUT.png [BUILD_DIR] [FOLDER]
# Builds nothing: BUILD_DIR (default build) must hold the peramiru program.
# The window opens in FOLDER (default the current directory).
set -eu

out=${1:?usage: screenshot.sh OUTPUT.png [BUILD_DIR] [FOLDER]}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${2:-$root/build}" && pwd)
folder=${3:-.}
case $out in /*) ;; *) out=$(pwd)/$out ;; esac
program=$build/peramiru
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 1; }
command -v import >/dev/null || { echo "import is missing (apt-get install imagemagick)" >&2; exit 1; }

cd "$folder"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  "$1" & pid=$!
  sleep "${SCREENSHOT_WAIT:-3}"
  import -window root "$2"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' screenshot "$program" "$out"
echo "$out"
