#!/bin/sh
# as_a_user.sh SUITE SOURCE_DIR BINARY_DIR: runs the tests of a suite program
# that need a user other than root (those named ...AsAUser), as user and
# group nobody, when run as root; they run in the suite's own run otherwise
# (exit 77, skipped).
#
# The sources and the build may lie where nobody cannot go (a clone in a
# folder only root may enter): the suite and what it reads (the fixtures,
# the FUSE fixture's script, the programs with their modules and data) are
# copied to a folder of their own under /tmp that nobody can reach, and the
# suite is told where (PERAMIRU_TEST_SOURCE_DIR, PERAMIRU_TEST_BINARY_DIR).
# Where that cannot be done the run fails.
set -eu
suite=$1 source=$2 build=$3
[ "$(id -u)" -eq 0 ] || { echo "not root: the suite's own run has these tests"; exit 77; }
command -v setpriv >/dev/null || { echo "setpriv is missing (Debian package util-linux)"; exit 1; }
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all env HOME=/tmp "$@"; }

stage=$(mktemp -d /tmp/peramiru-as-a-user-XXXXXX) || { echo "cannot make a folder under /tmp"; exit 1; }
trap 'rm -rf "$stage"' EXIT
# copy FROM TO...: each path below FROM to the same path below TO.
copy() {
  from=$1 to=$2
  shift 2
  for path in "$@"; do
    mkdir -p "$to/$(dirname "$path")"
    cp -R "$from/$path" "$to/$path" || { echo "cannot copy $from/$path to $to"; exit 1; }
  done
}
copy "$source" "$stage/source" tests/fixtures tests/support/fuse/fixture_fs.py
copy "$build" "$stage/build" cli/peramiru-cat peramiru tests/peramiru_without_threads lib data/unishift.csv
mkdir -p "$stage/build/tests"
cp "$suite" "$stage/build/tests/" || { echo "cannot copy $suite"; exit 1; }
chmod -R a+rX,go-w "$stage"
copied=$stage/build/tests/$(basename "$suite")
as_nobody test -x "$copied" || { echo "user nobody cannot reach $copied"; exit 1; }

# A skipped test fails the run: as a user, none of these may skip.
out=$(cd /tmp && PERAMIRU_TEST_SOURCE_DIR=$stage/source PERAMIRU_TEST_BINARY_DIR=$stage/build \
  as_nobody "$copied" --gtest_filter='*AsAUser*' 2>&1) || { printf "%s\n" "$out"; exit 1; }
printf "%s\n" "$out"
if printf "%s\n" "$out" | grep -q '^\[  SKIPPED \]'; then echo "a test skipped as a user"; exit 1; fi
printf "%s\n" "$out" | grep -q '^\[  PASSED  \] [1-9]' || { echo "no test ran"; exit 1; }
