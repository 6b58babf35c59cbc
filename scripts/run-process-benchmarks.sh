#!/bin/sh
# Whole programs against their floors. Each comparison times its commands in
# rounds, A B A B (PERAMIRU_BENCH_ROUNDS, 5 by default): each round is one
# hyperfine run of them all, warm-up runs first, files already in the page
# cache and nothing left to write back. It prints the medians over the
# rounds and the median of the rounds' ratios as
#   ratio A / B = x (target <= y) ok|OVER
# The fixtures are made in a temporary folder, removed at the end.
#
#   scripts/run-process-benchmarks.sh BUILD_DIR [COMPARISON...]
#
# COMPARISON is help, sjis, lines, lzh, window, folders, threads or slow;
# all of them by default.
# Exits 1 when a ratio is over its target or a comparison could not be
# measured, else 0. Needs what `scripts/install-deps.sh --bench` installs.
set -u
build=$(cd "${1:?usage: run-process-benchmarks.sh BUILD_DIR [COMPARISON...]}" && pwd)
shift
comparisons="$*"
for comparison in $comparisons; do
  case "$comparison" in
    help | sjis | lines | lzh | window | folders | threads | slow) ;;
    *) echo "run-process-benchmarks.sh: no comparison $comparison" >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
cat_program=$build/cli/peramiru-cat
window_program=$build/peramiru
floor=$build/tests/bench/floor
sample=$root/tests/fixtures/bench/japanese.txt

for tool in hyperfine iconv jlha lhasa Xvfb taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh --bench" >&2; exit 1; }
done
for program in "$cat_program" "$window_program" "$floor/floor_hello" "$floor/floor_listing_loop" \
  "$floor/floor_listing_threads" "$floor/minimal_window"; do
  [ -x "$program" ] || { echo "$program is missing: build first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/peramiru-process-bench.XXXXXX") || exit 1
trap '[ -n "${x_server:-}" ] && kill "$x_server" 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
status=0

# Every file the programs are shown lies on drive C.
export PERAMIRU_DRIVES="C=$work"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# --- Fixtures ----------------------------------------------------------

# text BYTES: the Japanese sample in code page 932 with CR LF line ends,
# repeated a whole line at a time and filled with spaces and a closing CR LF
# to exactly BYTES bytes, so that no character is cut.
text() {
  iconv -f UTF-8 -t CP932 "$sample" | LC_ALL=C awk -v size="$1" '
    { lines[n++] = $0 "\r\n" }
    END {
      out = ""
      for (i = 0; length(out) + length(lines[i % n]) <= size; i++) out = out lines[i % n]
      rest = size - length(out)
      pad = ""
      while (length(pad) < rest - 2) pad = pad " "
      if (rest >= 2) pad = pad "\r\n"
      else if (rest == 1) pad = " "
      printf "%s%s", out, pad
    }'
}

# folder DIR COUNT: COUNT files of 1 KB of the sample text in DIR.
folder() {
  mkdir -p "$1"
  CONTENT="$(text 1024; echo .)" LC_ALL=C awk -v dir="$1" -v count="$2" 'BEGIN {
    content = ENVIRON["CONTENT"]
    content = substr(content, 1, length(content) - 1)
    for (i = 0; i < count; i++) {
      name = sprintf("%s/f%07d.txt", dir, 1000000 + i)
      printf "%s", content > name
      close(name)
    }
  }'
}

# --- Measuring ---------------------------------------------------------

# The commands of a comparison are timed in rounds, A B A B: each round is
# one hyperfine run of all of them, a few times each, and a ratio is the
# median of the rounds' ratios. The machine's speed drifts over a minute;
# within a round both sides meet it alike.
rounds=${PERAMIRU_BENCH_ROUNDS:-5}

# measure PREFIX RUNS ARGUMENTS...: the rounds of the commands named by -n
# in ARGUMENTS, each RUNS times a round, into PREFIX.1.csv and on; a command
# that fails fails the comparison.
measure() {
  prefix=$1 runs=$2
  shift 2
  round=1
  while [ "$round" -le "$rounds" ]; do
    if ! hyperfine -N --style none --warmup 2 --runs "$runs" --export-csv "$prefix.$round.csv" "$@" >/dev/null; then
      echo "not measured: a command failed"
      status=1
      return 1
    fi
    round=$((round + 1))
  done
}

# ratio A B TARGET PREFIX: the medians of A and B over the rounds and the
# median of the rounds' ratios of A's to B's.
ratio() {
  LC_ALL=C awk -F, -v a="$1" -v b="$2" -v target="$3" '
    function sort(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    }
    function middle(v, n) { sort(v, n); return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    function close_round() {
      if (!(a in median) || !(b in median) || median[b] <= 0) return
      n++
      as[n] = median[a]; bs[n] = median[b]; rs[n] = median[a] / median[b]
    }
    FNR == 1 && NR > 1 { close_round(); delete median }
    FNR > 1 { median[$1] = $4 }
    END {
      close_round()
      if (n == 0) {
        printf "ratio %s / %s: not measured\n", a, b
        exit 1
      }
      r = middle(rs, n)
      printf "median %s = %.2f ms, %s = %.2f ms (%d rounds)\n", a, middle(as, n) * 1000, b, middle(bs, n) * 1000, n
      printf "ratio %s / %s = %.2f (target <= %.2f) %s\n", a, b, r, target, r <= target ? "ok" : "OVER"
      exit r <= target ? 0 : 1
    }' "$4".*.csv || status=1
}

# Commands of a few milliseconds get 30 runs a round: with 6 their ratio
# strays by a quarter from round to round.
short_runs=30

# compare A B TARGET COMMAND_A COMMAND_B [RUNS]: measures both, RUNS runs
# each a round (6 by default), and prints the ratio.
compare() {
  measure "$work/$1" "${6:-6}" -n "$1" "$4" -n "$2" "$5" && ratio "$1" "$2" "$3" "$work/$1"
}

# check WHAT EXPECTED ACTUAL: a fixture or an output that is not as made
# would measure something else.
check() {
  [ "$2" = "$3" ] && return 0
  echo "not measured: $1 is $3, not $2"
  status=1
  return 1
}

# warm FILE...: the files read once into the page cache, and everything
# written so far (fixtures made, fixtures of an earlier comparison removed)
# flushed first, so that no writeback runs beside the measurement.
warm() {
  sync
  cat "$@" >/dev/null
}

# slow_medium NAME COUNT: a folder of COUNT files mirrored at $work/NAME by
# the FUSE fixture, 2 ms an open and a read; false, and said, where it does
# not mount. end_slow_medium NAME unmounts it and removes its files.
slow_medium() {
  folder "$work/$1-source" "$2"
  mkdir "$work/$1"
  /usr/bin/python3 "$root/tests/support/fuse/fixture_fs.py" "$work/$1-source" "$work/$1" --delay-ms 2 \
    2>"$work/$1.log" && return 0
  echo "not measured: the slow medium did not mount ($(cat "$work/$1.log"))"
  status=1
  return 1
}
end_slow_medium() {
  mountpoint -q "$work/$1" && { fusermount3 -u "$work/$1" || fusermount -u "$work/$1"; }
  rm -rf "$work/$1-source"
  rmdir "$work/$1"
}

# --- Comparisons -------------------------------------------------------

help() {
  echo "== peramiru-cat --help against a C program that prints one line"
  compare cat-help hello 1.5 "$cat_program --help" "$floor/floor_hello" "$short_runs"
}

sjis() {
  echo "== peramiru-cat --raw on a 2000-byte Shift-JIS text against head and iconv"
  text 2000 >"$work/sjis.txt"
  check "the text file's size" 2000 "$(wc -c <"$work/sjis.txt")" || return
  check "its conversion back" ok "$(iconv -f CP932 -t UTF-8 "$work/sjis.txt" >/dev/null && echo ok)" || return
  warm "$work/sjis.txt"
  compare cat-raw-sjis head-iconv 1.0 "$cat_program --raw $work/sjis.txt" \
    "sh -c 'head -c 2000 $work/sjis.txt | iconv -f CP932 -t UTF-8'" "$short_runs"
  rm -f "$work/sjis.txt"
}

lines() {
  for count in 10000 100000; do
    dir="$work/folder$count"
    echo "== peramiru-cat --raw --lines over $count files of 1 KB against a C loop over the same files"
    folder "$dir" "$count"
    sync
    find "$dir" -type f -exec cat {} + >/dev/null
    # The listing: a header line, then one line for each file.
    if check "the listing's line count" $((count + 1)) "$("$cat_program" --lines "$dir" | wc -l)"; then
      compare "cat-lines-$count" "loop-$count" 1.1 "$cat_program --raw --lines $dir" "$floor/floor_listing_loop $dir"
      if [ "$count" -eq 100000 ]; then
        /usr/bin/time -o "$work/rss-cat" -f %M "$cat_program" --raw --lines "$dir" >/dev/null
        /usr/bin/time -o "$work/rss-loop" -f %M "$floor/floor_listing_loop" "$dir" >/dev/null
        awk -v a="$(tail -n 1 "$work/rss-cat")" -v b="$(tail -n 1 "$work/rss-loop")" 'BEGIN {
          printf "peak memory (max RSS) cat-lines-100000 = %.1f MiB, loop-100000 = %.1f MiB\n", a / 1024, b / 1024 }'
      fi
      # What a user types: the listing for the terminal, in UTF-8, beside
      # the raw bytes, and beside four threads that read the same heads.
      echo "== peramiru-cat --lines (UTF-8 for the terminal) over the same files against --raw and a C loop of 4 threads"
      if measure "$work/default-$count" 6 -n "cat-utf8-lines-$count" "$cat_program --lines $dir" \
        -n "cat-raw-lines-$count" "$cat_program --raw --lines $dir" \
        -n "threads-4-loop-$count" "$floor/floor_listing_threads 4 $dir"; then
        ratio "cat-utf8-lines-$count" "cat-raw-lines-$count" 1.15 "$work/default-$count"
        ratio "cat-utf8-lines-$count" "threads-4-loop-$count" 1.0 "$work/default-$count"
      fi
    fi
    rm -rf "$dir"
  done
}

lzh() {
  echo "== the LZH view of 64 MiB of random bytes against cat to /dev/null"
  head -c 64M /dev/urandom >"$work/random.lzh"
  warm "$work/random.lzh"
  compare cat-lzh-random cat-null-random 1.3 "$cat_program --raw $work/random.lzh" \
    "sh -c 'cat $work/random.lzh > /dev/null'"
  rm -f "$work/random.lzh"

  echo "== the LZH view of an archive of 10000 small lh5 members against cat to /dev/null"
  # A real archive: jlha writes level-0 headers and lh5 members, here of
  # 10,000 files of 1 KB; lhasa, another program, lists them back.
  folder "$work/members" 10000
  (cd "$work/members" && jlha c0q "$work/members.lzh" f*.txt)
  rm -rf "$work/members"
  check "the archive's lh5 member count" 10000 "$(lhasa v "$work/members.lzh" 2>/dev/null | grep -c -- '-lh5-')" ||
    return
  check "the view's member count" 10000 "$("$cat_program" "$work/members.lzh" | grep -c '^    ')" || return
  warm "$work/members.lzh"
  compare cat-lzh-members cat-null-members 1.3 "$cat_program --raw $work/members.lzh" \
    "sh -c 'cat $work/members.lzh > /dev/null'" "$short_runs"
  rm -f "$work/members.lzh"
}

# One X server for the window comparisons, started when the first needs it
# and never reset between clients (a reset takes time, and a program that
# connects during one may fail); ended with the script.
x_server=
start_x() {
  [ -n "$x_server" ] && return 0
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" 2>/dev/null &
  x_server=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "not measured: Xvfb did not start"; status=1; return 1; }
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
}

window() {
  echo "== the window's start to its first paint against a minimal Qt window (under Xvfb)"
  mkdir "$work/start"
  text 2000 >"$work/start/sjis.txt"
  cp "$root/README.md" "$work/start/README.txt"
  warm "$work/start/sjis.txt" "$work/start/README.txt"
  start_x || return
  # Both programs end right after their window's first paint. More runs: the
  # X server's share of the time makes these the noisiest.
  if (cd "$work/start" && export QT_QPA_PLATFORM=xcb PERAMIRU_EXIT_ON_FIRST_PAINT=1 &&
    measure "$work/start" 8 -n window-start "$window_program" -n minimal-window-start "$floor/minimal_window"); then
    ratio window-start minimal-window-start 1.3 "$work/start"
  else
    status=1
  fi
  rm -rf "$work/start"
}

folders() {
  echo "== the window's start to its first paint in a folder of 100000 files and in one of 10000 subfolders, against an empty folder (under Xvfb)"
  mkdir -p "$work/big/empty" "$work/big/folders"
  folder "$work/big/files" 100000
  for i in $(seq 100000 109999); do echo "$work/big/folders/d$i"; done | xargs mkdir
  check "the subfolder count" 10000 "$(find "$work/big/folders" -mindepth 1 -type d | wc -l)" || return
  sync
  find "$work/big/files" -type f -exec cat {} + >/dev/null
  start_x || return
  # The window starts in the folder it is given.
  if (export QT_QPA_PLATFORM=xcb PERAMIRU_EXIT_ON_FIRST_PAINT=1 &&
    measure "$work/folders" 6 -n start-files-100000 "$window_program $work/big/files" \
      -n start-subfolders-10000 "$window_program $work/big/folders" -n start-empty "$window_program $work/big/empty"); then
    ratio start-files-100000 start-empty 1.5 "$work/folders"
    ratio start-subfolders-10000 start-empty 1.3 "$work/folders"
  else
    status=1
  fi
  rm -rf "$work/big"
}

# Each of the layer's threads against its absence (PERAMIRU_THREADS=0 runs
# everything on the calling thread): a thread stays only where it pays.
threads() {
  with="env -u PERAMIRU_THREADS" without="env PERAMIRU_THREADS=0"
  echo "== threads: peramiru-cat --raw --lines over 10000 files of 1 KB (the heads read ahead), with and without"
  folder "$work/threads10000" 10000
  warm "$work"/threads10000/*
  compare threads-lines-10000 no-threads-lines-10000 1.0 "$with $cat_program --raw --lines $work/threads10000" \
    "$without $cat_program --raw --lines $work/threads10000"
  rm -rf "$work/threads10000"

  echo "== threads: peramiru-cat --raw on one file of a folder of 100000 (the folder read in runs), with and without"
  folder "$work/threads100000" 100000
  sync
  find "$work/threads100000" -type f -exec cat {} + >/dev/null
  compare threads-view-in-100000 no-threads-view-in-100000 1.0 \
    "$with $cat_program --raw $work/threads100000/f1000007.txt" \
    "$without $cat_program --raw $work/threads100000/f1000007.txt"

  echo "== threads: the window's start to its first paint in that folder and in one of 10000 files (read ahead, and in runs), with and without (under Xvfb)"
  folder "$work/threads10000" 10000
  warm "$work"/threads10000/*
  if start_x && (export QT_QPA_PLATFORM=xcb PERAMIRU_EXIT_ON_FIRST_PAINT=1 &&
    measure "$work/threads-start" 6 -n threads-start-100000 "$with $window_program $work/threads100000" \
      -n no-threads-start-100000 "$without $window_program $work/threads100000" \
      -n threads-start-10000 "$with $window_program $work/threads10000" \
      -n no-threads-start-10000 "$without $window_program $work/threads10000"); then
    ratio threads-start-100000 no-threads-start-100000 1.0 "$work/threads-start"
    ratio threads-start-10000 no-threads-start-10000 1.0 "$work/threads-start"
  else
    status=1
  fi
  rm -rf "$work/threads100000" "$work/threads10000"

  echo "== threads: peramiru-cat --raw --lines over 300 files on a slow medium (FUSE, 2 ms an open and a read), with and without"
  if slow_medium slow 300; then
    rounds_before=$rounds
    rounds=3
    measure "$work/threads-slow" 3 -n threads-lines-slow "$with $cat_program --raw --lines $work/slow" \
      -n no-threads-lines-slow "$without $cat_program --raw --lines $work/slow" &&
      ratio threads-lines-slow no-threads-lines-slow 1.0 "$work/threads-slow"
    rounds=$rounds_before
  fi
  end_slow_medium slow
}

# A slow medium, as a user would compare: peramiru-cat's listing of 1000
# files on the FUSE fixture (2 ms an open and a read) against a C loop of 15
# threads over the same files, on every processor and on two (both sides
# under taskset -c 0,1).
slow() {
  if slow_medium medium 1000; then
    rounds_before=$rounds
    rounds=3
    echo "== peramiru-cat --raw --lines over 1000 files on a slow medium (FUSE, 2 ms an open and a read) against a C loop of 15 threads"
    measure "$work/slow-all" 4 -n slow-lines "$cat_program --raw --lines $work/medium" \
      -n slow-threads-15-loop "$floor/floor_listing_threads 15 $work/medium" &&
      ratio slow-lines slow-threads-15-loop 1.0 "$work/slow-all"
    echo "== the same on two processors (taskset -c 0,1)"
    measure "$work/slow-two" 4 -n slow-lines-2-cpus "taskset -c 0,1 $cat_program --raw --lines $work/medium" \
      -n slow-threads-15-loop-2-cpus "taskset -c 0,1 $floor/floor_listing_threads 15 $work/medium" &&
      ratio slow-lines-2-cpus slow-threads-15-loop-2-cpus 1.0 "$work/slow-two"
    rounds=$rounds_before
  fi
  end_slow_medium medium
}

for comparison in ${comparisons:-help sjis lines lzh window folders threads slow}; do
  $comparison
done
exit $status
