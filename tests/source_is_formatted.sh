#!/bin/sh
# source_is_formatted.sh SOURCE_DIR: every C and C++ file of the project is
# as .clang-format formats it (clang-format -i on a file mends it).
set -eu
cd "$1"
command -v clang-format >/dev/null || { echo "clang-format is missing (Debian package clang-format)"; exit 77; }
find app cli data platform readers state views tests -name '*.cpp' -o -name '*.h' -o -name '*.c' |
  grep -v '^tests/fixtures/' | sort | xargs clang-format --dry-run --Werror
