#!/bin/sh
# as_a_user.sh SUITE: runs the tests of a suite program that need a user
# other than root (those named ...AsAUser), as user and group nobody, when
# run as root; they run in the suite's own run otherwise (exit 77, skipped).
set -eu
suite=$1
[ "$(id -u)" -eq 0 ] || { echo "not root: the suite's own run has these tests"; exit 77; }
command -v setpriv >/dev/null || { echo "setpriv is missing (Debian package util-linux)"; exit 77; }
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all env HOME=/tmp "$@"; }
as_nobody test -x "$suite" || { echo "user nobody cannot reach $suite"; exit 77; }
# A skipped test fails the run: as a user, none of these may skip.
out=$(cd /tmp && as_nobody "$suite" --gtest_filter='*AsAUser*' 2>&1) || { printf "%s\n" "$out"; exit 1; }
printf "%s\n" "$out"
if printf "%s\n" "$out" | grep -q '^\[  SKIPPED \]'; then echo "a test skipped as a user"; exit 1; fi
printf "%s\n" "$out" | grep -q '^\[  PASSED  \] [1-9]' || { echo "no test ran"; exit 1; }
