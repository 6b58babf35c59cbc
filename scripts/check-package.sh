#!/bin/bash
# Checks the built Debian package with lintian, installs it on this machine,
# checks that it works from /usr and takes no other program's place as the
# default for a kind of file, purges it again and checks that nothing is
# left behind and every default is as it was.
#
# Usage (as root): scripts/check-package.sh [PACKAGE.deb]
# The default package is the newest build/peramiru_*.deb (make package).
# What it checks with: scripts/install-deps.sh --check. Packages that apt
# pulls in for the package are purged again at the end, so the machine is
# left with the packages it had. Runs the window under Xvfb when xvfb-run
# is there (scripts/install-deps.sh --window), else offscreen.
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

for tool in lintian xdg-mime update-desktop-database desktop-file-validate appstreamcli man; do
  command -v $tool >/dev/null || { echo "$tool is missing: scripts/install-deps.sh --check installs it" >&2; exit 2; }
done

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

installed=no
purge() {
  [ $installed = yes ] || return 0
  installed=no
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q peramiru >"$work/purge.log" 2>&1 || {
    cat "$work/purge.log"
    fail "apt-get purge peramiru"
  }
}
trap 'purge; remove_fakes; rm -rf "$work"' EXIT

# The other programs of a desktop where a file manager opens folders, an
# editor plain text, and a viewer the other kinds that peramiru shows. Their
# ids sort after peramiru's, and nothing prefers one program to another, so
# that the first program that claims a kind in the desktop's cache would be
# the default: peramiru must claim none. They are taken away at the end.
fakes=(org.example.Files org.example.Editor org.example.Viewer)
declare -A fake_kinds=(
  [org.example.Files]="inode/directory;"
  [org.example.Editor]="text/plain;"
  [org.example.Viewer]="image/bmp;image/vnd.microsoft.icon;audio/x-wav;application/msword;application/rtf;application/x-lzh-compressed;"
)
kinds="inode/directory text/plain image/bmp image/vnd.microsoft.icon audio/x-wav application/msword application/rtf
application/x-lzh-compressed"
fakes_made=no
remove_fakes() {
  [ $fakes_made = yes ] || return 0
  for fake in "${fakes[@]}"; do rm -f "/usr/share/applications/$fake.desktop"; done
  update-desktop-database -q /usr/share/applications
}
for fake in "${fakes[@]}"; do
  [ -e "/usr/share/applications/$fake.desktop" ] && { echo "/usr/share/applications/$fake.desktop is there already" >&2; exit 2; }
done
fakes_made=yes
for fake in "${fakes[@]}"; do
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true %%f\nNoDisplay=true\nMimeType=%s\n' \
    "$fake" "${fake_kinds[$fake]}" >"/usr/share/applications/$fake.desktop"
done
update-desktop-database -q /usr/share/applications

# The default program of each kind, as xdg-mime finds it for a user who has
# chosen none, outside any particular desktop.
defaults_now() {
  mkdir -p "$work/home"
  for kind in $kinds; do
    echo "$kind $(env -i PATH="$PATH" HOME="$work/home" xdg-mime query default "$kind")"
  done
}

packages_now >"$work/packages-before"
files_now >"$work/files-before"
defaults_now >"$work/defaults-before"

echo "== lintian"
# No error and no warning; the one override (the code page 932 table) is
# shown with its reason.
lintian --show-overrides "$deb" 2>&1 | grep -v '^running with root privileges' >"$work/lintian.log"
cat "$work/lintian.log"
if grep -qE '^[EW]: ' "$work/lintian.log"; then fail "lintian reports errors or warnings"; else pass "lintian: no error, no warning"; fi
overrides=$(grep -E '^O: ' "$work/lintian.log")
[ "$overrides" = "O: peramiru: national-encoding [usr/share/peramiru/unishift.csv]" ] &&
  pass "lintian: only the code table's encoding is overridden" || fail "lintian overrides: $overrides"

echo "== the defaults before the install"
sed 's/^/  /' "$work/defaults-before"
# The fakes are what the machine's desktop would open each kind with.
while read -r kind app; do
  case $app in org.example.*) ;; *) fail "before the install, $kind opens with '$app', not a program of the check" ;; esac
done <"$work/defaults-before"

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

echo "== the defaults after the install"
defaults_now >"$work/defaults-installed"
if cmp -s "$work/defaults-before" "$work/defaults-installed"; then
  pass "every kind opens with the program it opened with before"
else
  fail "defaults changed: $(diff "$work/defaults-before" "$work/defaults-installed" | grep '^[<>]' | tr '\n' ' ')"
fi
if grep -q '^MimeType=' /usr/share/applications/$app_id.desktop; then fail "the menu entry claims MIME types"; fi
# A user who chooses it, as README.md says, gets it.
mkdir -p "$work/chooser/.config"
printf '[Added Associations]\ntext/plain=%s.desktop;\n\n[Default Applications]\ntext/plain=%s.desktop;\n' \
  $app_id $app_id >"$work/chooser/.config/mimeapps.list"
chosen=$(env -i PATH="$PATH" HOME="$work/chooser" xdg-mime query default text/plain)
[ "$chosen" = $app_id.desktop ] && pass "chosen in ~/.config/mimeapps.list, it opens plain text" ||
  fail "chosen in ~/.config/mimeapps.list, plain text opens with '$chosen'"
# Offered all the same, behind every other program: Debian's mailcap
# entries, at the lowest priority.
if grep -qxF /usr/lib/mime/packages/peramiru "$work/listed" &&
    ! grep -v 'priority=1$' /usr/lib/mime/packages/peramiru | grep -q . &&
    [ "$(grep -c '^[a-z]*/[a-z.-]*; peramiru %s;' /usr/lib/mime/packages/peramiru)" -eq 7 ]; then
  pass "the mailcap entries name peramiru for 7 kinds, each at priority 1"
else
  fail "the mailcap entries: $(cat /usr/lib/mime/packages/peramiru 2>&1)"
fi
for file in /usr/share/doc/peramiru/copyright /usr/share/doc/peramiru/changelog.gz; do
  grep -qxF "$file" "$work/listed" && pass "$file" || fail "$file is not installed"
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
  fail "packages differ: $(diff "$work/packages-before" "$work/packages-after" | grep '^[<>]' | tr '\n' ' ')"
files_now >"$work/files-after"
changed=$(diff "$work/files-before" "$work/files-after" | grep '^[<>]')
[ -z "$changed" ] && pass "the same files under /usr and /etc as before" || fail "files differ: $changed"
defaults_now >"$work/defaults-purged"
cmp -s "$work/defaults-before" "$work/defaults-purged" && pass "every default as it was before the install" ||
  fail "defaults after the purge: $(diff "$work/defaults-before" "$work/defaults-purged" | grep '^[<>]' | tr '\n' ' ')"

if [ $failures -eq 0 ]; then
  echo "package check passed"
else
  echo "package check: $failures failed"
  exit 1
fi
