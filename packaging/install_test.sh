#!/bin/bash
# Checks of an installed tree, run by ctest.
#
#   install_test.sh install BUILD_DIR ROOT   installs BUILD_DIR into ROOT (as
#                                            DESTDIR, prefix /usr), afresh
#   install_test.sh CHECK BUILD_DIR ROOT     one check of what is in ROOT
#
# Everything is written under ROOT; nothing needs root.
set -u

check=${1:?usage: install_test.sh install|CHECK BUILD_DIR ROOT}
build=$(realpath -m "${2:?no build folder}")
root=$(realpath -m "${3:?no root folder}")
usr=$root/usr
app_id=io.github.peramiru.peramiru
icon_sizes="16 22 24 32 48 64 128 256"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# strace works where the process may be traced.
strace_works() {
  command -v strace >/dev/null && strace -f -o /dev/null true >/dev/null 2>&1
}

# Runs a command under strace, logging the files it opens to $1. In a
# sanitizer build the leak check is left off there: it cannot run in a
# process that is traced already.
traced() {
  local log=$1
  shift
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -e trace=open,openat -o "$log" "$@"
}

# Whether a strace log shows the installed table opened for reading.
opened_installed_table() {
  grep -qE "open(at)?\(.*\"$usr/bin/\.\./share/peramiru/unishift\.csv\", O_RDONLY.*\) = [0-9]+" "$1"
}

# A DOC file whose text can be read only through the code table: the two
# bytes of a compound file, a control byte at 1280 that picks 16-bit units,
# and from 1536 the units U+3042 and U+4E9C, あ and 亜 (Shift-JIS 82A0 889F).
# Without the table they come out as their own bytes.
make_word_file() {
  head -c 4000 /dev/zero >"$1"
  printf '\320\317' | dd of="$1" conv=notrunc status=none
  printf '\005' | dd of="$1" bs=1 seek=1280 conv=notrunc status=none
  printf 'B0\234N' | dd of="$1" bs=1 seek=1536 conv=notrunc status=none
}

# A program of the tree keeps whatever it writes for itself (Qt's runtime
# folder, caches) under ROOT.
private_home() {
  mkdir -p "$1/home" "$1/runtime"
  chmod 700 "$1/runtime"
  export HOME=$1/home XDG_RUNTIME_DIR=$1/runtime XDG_CONFIG_HOME=$1/home/.config XDG_CACHE_HOME=$1/home/.cache
}

case $check in
install)
  rm -rf "$root"
  mkdir -p "$root"
  DESTDIR=$root cmake --install "$build" --prefix /usr >"$root.log" 2>&1 || {
    cat "$root.log" >&2
    fail "cmake --install $build"
  }
  ;;

files)
  # Everything a desktop looks for, where it looks.
  for file in bin/peramiru bin/peramiru-cat; do
    [ -x "$usr/$file" ] || fail "$file is missing or not executable"
  done
  for file in share/peramiru/unishift.csv share/applications/$app_id.desktop \
      share/metainfo/$app_id.metainfo.xml share/man/man1/peramiru.1.gz share/man/man1/peramiru-cat.1.gz \
      share/doc/peramiru/copyright share/doc/peramiru/changelog.gz; do
    [ -f "$usr/$file" ] || fail "$file is missing"
  done
  for size in $icon_sizes; do
    [ -f "$usr/share/icons/hicolor/${size}x$size/apps/peramiru.png" ] || fail "the $size pixel icon is missing"
  done
  # The modules that show pictures and play sounds, in the program's own
  # folder of the library tree.
  for module in libperamiru-picture.so libperamiru-sound.so libperamiru-terminal-picture.so; do
    ls "$usr"/lib*/peramiru/$module >/dev/null 2>&1 || ls "$usr"/lib/*/peramiru/$module >/dev/null 2>&1 ||
      fail "the module $module is missing"
  done
  # Nothing stray: only those folders under the prefix.
  extra=$(cd "$usr" && find . -type f | grep -vE '^\./(bin/peramiru(-cat)?|lib(/[^/]+)?/peramiru/libperamiru-(picture|sound|terminal-picture)\.so|share/(peramiru|applications|metainfo|man/man1|icons/hicolor|doc/peramiru)/.*)$')
  [ -z "$extra" ] || fail "unexpected files installed: $extra"
  cmp -s "$usr/share/peramiru/unishift.csv" "$build/data/unishift.csv" || fail "the installed unishift.csv differs"
  # The previewer kit: its scripts executable, and the configurations
  # naming them where they are installed.
  kit=share/peramiru/previewers
  for script in lf/peramiru-preview ranger/peramiru-preview nnn/preview-peramiru; do
    [ -x "$usr/$kit/$script" ] || fail "$kit/$script is missing or not executable"
  done
  grep -qx "set previewer /usr/$kit/lf/peramiru-preview" "$usr/$kit/lf/lfrc" || fail "lfrc names no installed script"
  grep -qx "set preview_script /usr/$kit/ranger/peramiru-preview" "$usr/$kit/ranger/rc.conf" ||
    fail "rc.conf names no installed script"
  for file in vifm/vifmrc yazi/yazi.toml; do
    [ -f "$usr/$kit/$file" ] || fail "$kit/$file is missing"
  done
  if grep -rq '@PERAMIRU_PREVIEWERS@' "$usr/$kit"; then fail "the kit names no folder"; fi
  ;;

desktop_entry)
  # Errors and warnings fail; hints (a category that could have a
  # companion) do not.
  out=$(desktop-file-validate "$usr/share/applications/$app_id.desktop" 2>&1)
  status=$?
  echo "$out"
  [ $status -eq 0 ] || fail "desktop-file-validate exited with $status"
  if echo "$out" | grep -v ': hint: ' | grep -q .; then fail "desktop-file-validate complained"; fi
  grep -qx 'Exec=peramiru %f' "$usr/share/applications/$app_id.desktop" || fail "Exec is not 'peramiru %f'"
  grep -qx 'Name\[ja\]=ペラミル' "$usr/share/applications/$app_id.desktop" || fail "no Japanese name"
  # It claims no kind of file: a claim would make it the default wherever
  # nothing is preferred and its id sorts before the other program's.
  if grep -q '^MimeType=' "$usr/share/applications/$app_id.desktop"; then fail "the entry claims MIME types"; fi
  ;;

metainfo)
  appstreamcli validate --no-net --pedantic "$usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli validate"
  # The installed tree as a whole: the metainfo with the desktop entry it
  # launches and the icon it names.
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
  if grep -q '@' "$usr/share/metainfo/$app_id.metainfo.xml"; then fail "a placeholder was left unfilled"; fi
  ;;

man_pages)
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  for page in peramiru peramiru-cat; do
    file=$usr/share/man/man1/$page.1.gz
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>"$root/$page.man-warnings")
    status=$?
    [ $status -eq 0 ] || fail "man -l $page.1.gz exited with $status"
    if [ -s "$root/$page.man-warnings" ]; then
      cat "$root/$page.man-warnings" >&2
      fail "$page.1 renders with warnings"
    fi
    for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES "SEE ALSO"; do
      echo "$text" | grep -qx "$heading" || fail "$page.1 has no $heading"
    done
    echo "$text" | grep -q "peramiru $version" || fail "$page.1 does not name version $version"
  done
  # The page gives each line of the installed previewer kit's
  # configurations, as installed.
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$usr/share/man/man1/peramiru-cat.1.gz" 2>/dev/null)
  kit=$usr/share/peramiru/previewers
  for file in lf/lfrc ranger/rc.conf vifm/vifmrc yazi/yazi.toml; do
    [ -f "$kit/$file" ] || { fail "the kit lacks $file"; continue; }
    grep -vE '^[[:space:]]*("|#|$)' "$kit/$file" | while IFS= read -r line; do
      echo "$text" | grep -qF -- "$line" || echo "$line"
    done >"$root/man-lacks"
    [ -s "$root/man-lacks" ] && fail "peramiru-cat.1 lacks the lines of $file: $(cat "$root/man-lacks")"
  done
  ;;

icons)
  # Each a PNG of its own size: the signature, then IHDR's width and height.
  for size in $icon_sizes; do
    file=$usr/share/icons/hicolor/${size}x$size/apps/peramiru.png
    signature=$(od -An -tx1 -N8 "$file" | tr -d ' \n')
    [ "$signature" = 89504e470d0a1a0a ] || fail "$file is not a PNG"
    dims=$(od -An -tu1 -j16 -N8 "$file" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
    [ "$dims" = "0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ] ||
      fail "$file is not $size x $size (IHDR: $dims)"
  done
  ;;

cat_finds_data)
  # The installed peramiru-cat, run from /, converts Word text through the
  # installed table.
  work=$root/cat-check
  rm -rf "$work"
  mkdir -p "$work"
  private_home "$work"
  make_word_file "$work/TABLE.DOC"
  (cd / && "$usr/bin/peramiru-cat" "$work/TABLE.DOC" >"$work/out" 2>"$work/err")
  status=$?
  [ $status -eq 0 ] || fail "peramiru-cat exited with $status"
  grep -q 'あ亜' "$work/out" || fail "the Word text was not converted: $(cat "$work/out")"
  if [ -s "$work/err" ]; then fail "peramiru-cat warned: $(cat "$work/err")"; fi
  # A picture: the installed picture module decodes it (the view prints
  # nothing and the program ends with 0).
  # A bitmap of one white pixel: the 14-byte file header, the 40-byte
  # information header, one row of 3 bytes padded to 4.
  printf 'BM\072\000\000\000\000\000\000\000\066\000\000\000\050\000\000\000\001\000\000\000\001\000\000\000\001\000\030\000\000\000\000\000\004\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\377\377\377\000' >"$work/WHITE.BMP"
  (cd / && "$usr/bin/peramiru-cat" "$work/WHITE.BMP" >"$work/picture.out" 2>"$work/picture.err") ||
    fail "peramiru-cat did not show a picture: $(cat "$work/picture.err")"
  # Once more under strace: the table read must be the installed one, not
  # the build tree's, which the program would find as well.
  if strace_works; then
    (cd / && traced "$work/trace" "$usr/bin/peramiru-cat" "$work/TABLE.DOC" >/dev/null 2>&1)
    opened_installed_table "$work/trace" || fail "the table was not read from $usr/share/peramiru"
  else
    echo "strace cannot trace here: which table was read is not checked"
  fi
  ;;

window_finds_data)
  # The installed window program, started from / under Qt's offscreen
  # platform, reads the installed table; it is ended once it has.
  work=$root/window-check
  rm -rf "$work"
  mkdir -p "$work"
  if ! strace_works; then
    echo "strace cannot trace here: the window's table is not checked"
    exit 0
  fi
  private_home "$work"
  (cd / && QT_QPA_PLATFORM=offscreen traced "$work/trace" \
    sh -c 'echo $$ >"$1"; exec "$2"' sh "$work/pid" "$usr/bin/peramiru" >"$work/out" 2>"$work/err") &
  runner=$!
  # Until a table was opened, or the lack of one told, for a minute at most.
  for _ in $(seq 600); do
    grep -qE 'unishift\.csv", O_RDONLY.*\) = [0-9]+' "$work/trace" 2>/dev/null && break
    grep -q 'unishift\.csv' "$work/err" 2>/dev/null && break
    kill -0 $runner 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null
  wait $runner
  opened_installed_table "$work/trace" || fail "the window did not read the table from $usr/share/peramiru"
  if grep -q 'unishift\.csv' "$work/err"; then fail "the window warned: $(cat "$work/err")"; fi
  ;;

*)
  echo "install_test.sh: no check named $check" >&2
  exit 2
  ;;
esac

[ $failures -eq 0 ]
