#!/bin/bash
# Installs the built Debian package on this machine, checks that it works
# from /usr, purges it again and checks that nothing is left behind.
#
# Usage (as root): scripts/check-package.sh [PACKAGE.deb]
# The default package is the newest build/peramiru_*.deb (make package).
# Packages that apt pulls in for it are purged again at the end, so the
# machine is left with the packages it had. Runs the window under Xvfb when
# xvfb-run is there (scripts/install-deps.sh --window), else offscreen.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls -t "$root"/build/peramiru_*.deb 2>/dev/null | head -n 1)}
[ -n "$deb" ] && [ -f "$deb" ] || { echo "no package: run make package first" >&2; exit 2; }
deb=$(realpath "$deb")
[ "$(id -u)" -eq 0 ] || { echo "check-package.sh installs a package: run it as root" >&2; exit 2; }
if dpkg-query -W -f='${Status}' peramiru 2>/dev/null | grep -q 'ok installed'; then
  echo "peramiru is installed already; remove it first (apt-get purge peramiru)" >&2
  exit 2
fi

app_id=io.github.peramiru.peramiru
work=$(mktemp -d)
failures=0
pass() { echo "ok: $*"; }
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# What is on the machine: its packages, and the files under /usr and /etc
# without the caches that the desktop's triggers rebuild.
packages_now() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
files_now() {
  find /usr /etc -xdev 2>/dev/null | grep -vE '/(mimeinfo\.cache|icon-theme\.cache|ld\.so\.cache)$' | sort
}
packages_now >"$work/packages-before"
files_now >"$work/files-before"

installed=no
purge() {
  [ $installed = yes ] || return 0
  installed=no
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q peramiru >"$work/purge.log" 2>&1 || {
    cat "$work/purge.log"
    fail "apt-get purge peramiru"
  }
}
trap 'purge; rm -rf "$work"' EXIT

echo "== installing $deb"
if DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/install.log" 2>&1; then
  installed=yes
  pass "apt-get install $(basename "$deb")"
else
  cat "$work/install.log"
  fail "apt-get install"
  exit 1
fi
dpkg -L peramiru | grep -v '^/\.$' | sort >"$work/listed"

echo "== the installed files"
for file in /usr/bin/peramiru /usr/bin/peramiru-cat /usr/share/peramiru/unishift.csv \
    /usr/share/applications/$app_id.desktop /usr/share/metainfo/$app_id.metainfo.xml \
    /usr/share/man/man1/peramiru.1.gz /usr/share/man/man1/peramiru-cat.1.gz \
    /usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/peramiru.png; do
  if grep -qxF "$file" "$work/listed" && [ -f "$file" ]; then pass "$file"; else fail "$file is not installed"; fi
done
[ "$(command -v peramiru-cat)" = /usr/bin/peramiru-cat ] && pass "peramiru-cat is found on PATH" ||
  fail "peramiru-cat on PATH is $(command -v peramiru-cat)"
desktop-file-validate /usr/share/applications/$app_id.desktop >"$work/desktop.log" 2>&1 &&
  ! grep -v ': hint: ' "$work/desktop.log" | grep -q . && pass "desktop-file-validate" ||
  { cat "$work/desktop.log"; fail "desktop-file-validate"; }
appstreamcli validate --no-net /usr/share/metainfo/$app_id.metainfo.xml >"$work/appstream.log" 2>&1 &&
  pass "appstreamcli validate --no-net" || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
for page in peramiru peramiru-cat; do
  [ "$(man -w "$page" 2>/dev/null)" = /usr/share/man/man1/$page.1.gz ] && pass "man -w $page" ||
    fail "man does not find $page"
done

echo "== peramiru-cat from another folder"
# A Word file whose text needs the code table (see packaging/install_test.sh),
# and a plain one, in a folder the program is not run from.
mkdir -p "$work/files" "$work/elsewhere"
head -c 4000 /dev/zero >"$work/files/TABLE.DOC"
printf '\320\317' | dd of="$work/files/TABLE.DOC" conv=notrunc status=none
printf '\005' | dd of="$work/files/TABLE.DOC" bs=1 seek=1280 conv=notrunc status=none
printf 'B0\234N' | dd of="$work/files/TABLE.DOC" bs=1 seek=1536 conv=notrunc status=none
printf 'hello\r\n' >"$work/files/HELLO.TXT"
cd "$work/elsewhere"
# With strace, which table was read is checked too: a build tree still on
# the machine holds one the program would also find.
trace=""
if strace -f -o /dev/null true >/dev/null 2>&1; then trace="strace -f -qq -e trace=open,openat -o $work/cat.trace"; fi
if out=$($trace peramiru-cat "$work/files/TABLE.DOC" 2>"$work/cat.err") && echo "$out" | grep -q 'あ亜' &&
    [ ! -s "$work/cat.err" ]; then
  pass "peramiru-cat converts the Word text through the code table"
else
  fail "peramiru-cat on a Word file: $out / $(cat "$work/cat.err")"
fi
if [ -n "$trace" ]; then
  grep -qE '"/usr/bin/\.\./share/peramiru/unishift\.csv", O_RDONLY.*\) = [0-9]+' "$work/cat.trace" &&
    pass "the table read is /usr/share/peramiru/unishift.csv" || fail "the table was not read from /usr/share/peramiru"
fi
if out=$(peramiru-cat --lines "$work/files" 2>&1) && echo "$out" | grep -q 'HELLO.TXT.*hello//'; then
  pass "peramiru-cat --lines lists the folder"
else
  fail "peramiru-cat --lines: $out"
fi

echo "== the window"
# Started here, it must still be running after a few seconds: a missing
# platform plugin or library ends it at once.
if command -v xvfb-run >/dev/null; then
  how="under Xvfb (xcb)"
  run() { QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$@"; }
else
  how="offscreen (no xvfb-run here)"
  run() { QT_QPA_PLATFORM=offscreen "$@"; }
fi
run sh -c '/usr/bin/peramiru 2>"$1" & pid=$!; sleep 3
  if kill -0 $pid 2>/dev/null; then kill $pid; { wait $pid; } 2>/dev/null; exit 0; fi
  wait $pid; exit 1' sh "$work/window.err"
status=$?
if [ $status -eq 0 ] && ! grep -qiE 'unishift|plugin|error' "$work/window.err"; then
  pass "peramiru starts $how and runs until it is closed"
else
  cat "$work/window.err"
  fail "peramiru $how (status $status)"
fi
cd "$root"

echo "== purging"
purge
packages_now >"$work/packages-after"
if dpkg-query -W -f='${Status}' peramiru 2>/dev/null | grep -q 'ok installed'; then fail "peramiru is still installed"; fi
if dpkg-query -W peramiru >/dev/null 2>&1; then fail "dpkg still knows peramiru"; else pass "dpkg knows no peramiru"; fi
left=$(while read -r path; do [ -e "$path" ] && ! grep -qxF "$path" "$work/files-before" && echo "$path"; done <"$work/listed")
[ -z "$left" ] && pass "every file dpkg -L listed is gone" || fail "left behind: $left"
for path in /usr/share/peramiru /usr/share/icons/hicolor/*/apps/peramiru.png /usr/share/man/man1/peramiru*.1.gz \
    /usr/bin/peramiru /usr/bin/peramiru-cat /usr/share/applications/$app_id.desktop; do
  [ -e "$path" ] && fail "$path is still there"
done
# Packages that apt pulled in for peramiru go again.
pulled=$(comm -13 "$work/packages-before" "$work/packages-after")
if [ -n "$pulled" ]; then
  echo "purging what the install pulled in:" $pulled
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q $pulled >"$work/pulled.log" 2>&1 || fail "purging $pulled"
  packages_now >"$work/packages-after"
fi
cmp -s "$work/packages-before" "$work/packages-after" && pass "the same packages as before" ||
  fail "packages differ: $(diff "$work/packages-before" "$work/packages-after" | grep '^[<>]')"
files_now >"$work/files-after"
changed=$(diff "$work/files-before" "$work/files-after" | grep '^[<>]')
[ -z "$changed" ] && pass "the same files under /usr and /etc as before" || fail "files differ: $changed"

if [ $failures -eq 0 ]; then
  echo "package check passed"
else
  echo "package check: $failures failed"
  exit 1
fi
