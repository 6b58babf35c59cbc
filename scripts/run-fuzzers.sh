#!/bin/bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) in BUILD and
# runs each for SECONDS seconds with its seed corpus. Fails when any target
# reports anything: a crash, a sanitizer finding, a leak, a timeout, running
# out of memory.
#
#   scripts/run-fuzzers.sh BUILD [SECONDS]
#
# FUZZ_JOBS: how many targets run at once (default: the number of cores).
# FUZZ_TARGETS: the targets to run, by area (default: every one built).
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: run-fuzzers.sh BUILD [SECONDS]}
seconds=${2:-60}
mkdir -p "$build" && build=$(cd "$build" && pwd)
corpus=${PERAMIRU_CORPUS_DIR:-$root/../shared/corpus}
fixtures=$root/tests/fixtures
work=$build/fuzz-run
jobs=${FUZZ_JOBS:-$(nproc)}

# Every file and folder named here must be there: a run that went on
# without its suppressions or seeds would not be the run it says it is.
for needed in "$root/tests/lsan.supp" "$fixtures"; do
  [ -e "$needed" ] || { echo "run-fuzzers: $needed is missing" >&2; exit 1; }
done
[ -d "$corpus" ] || echo "run-fuzzers: no corpus at $corpus; seeding from the fixtures alone" >&2

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DPERAMIRU_FUZZ=ON \
  -DPERAMIRU_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$build" --target peramiru_fuzzers -j "$(nproc)" || exit 1

# Longest input of each target: what its routine can read, and no more
# than a few hundred KB.
declare -A max_len=([cleaner]=4096 [code_table]=120000 [word]=8192 [lzh]=65536
                    [picture]=262144 [sound]=262144)
largest_seed=$((300 * 1024))

# Copies files into a seed folder, each named by its contents.
add_seeds() {
  local dir=$1; shift
  local file
  for file in "$@"; do
    [ -f "$file" ] || continue
    [ "$(stat -c %s "$file")" -le "$largest_seed" ] || continue
    cp "$file" "$dir/$(sha1sum "$file" | cut -c1-40)"
  done
}

# The Word target's inputs are a selector byte and the file after its
# two-byte signature: 0 d0 cf, 1 94 a6, 2 7b 5c.
add_word_seeds() {
  local dir=$1; shift
  local file selector
  for file in "$@"; do
    [ -f "$file" ] || continue
    [ "$(stat -c %s "$file")" -le "$largest_seed" ] || continue
    case $(head -c 2 "$file" | od -An -tx1 | tr -d ' \n') in
      d0cf) selector='\000' ;;
      94a6) selector='\001' ;;
      7b5c) selector='\002' ;;
      *) add_seeds "$dir" "$file"; continue ;;
    esac
    { printf "$selector"; tail -c +3 "$file"; } >"$dir/seed.tmp"
    mv "$dir/seed.tmp" "$dir/$(sha1sum "$dir/seed.tmp" | cut -c1-40)"
  done
}

# Files of the fixtures (what the fuzzers found among them) with the given
# endings, in any case, into the array `fixture`.
fixture_files() {
  local args=() ext
  for ext in "$@"; do args+=(-o -iname "*.$ext"); done
  mapfile -d '' fixture < <(find "$fixtures" -type f \( -false "${args[@]}" \) -print0 2>/dev/null)
}

setup_seeds() {
  local area=$1 dir=$work/seeds/$1 fixture=()
  rm -rf "$dir" && mkdir -p "$dir"
  shopt -s nullglob globstar
  case $area in
    cleaner) fixture_files txt; add_seeds "$dir" "$corpus"/sjis/*.txt "${fixture[@]}" ;;
    code_table) fixture_files csv; add_seeds "$dir" "$root"/data/unishift.csv "${fixture[@]}" ;;
    word) fixture_files doc rtf; add_word_seeds "$dir" "$corpus"/doc/* "${fixture[@]}" ;;
    lzh) fixture_files lzh; add_seeds "$dir" "$corpus"/lzh/**/*.lzh "${fixture[@]}" ;;
    picture) fixture_files bmp ico; add_seeds "$dir" "$corpus"/bmp/* "$corpus"/ico/* "${fixture[@]}" ;;
    sound) fixture_files wav; add_seeds "$dir" "$corpus"/wav/* "${fixture[@]}" ;;
  esac
  shopt -u nullglob globstar
}

# Leaks are looked for; only those of Qt's and fontconfig's own libraries
# (kept until the process ends) are suppressed, by the suites' own list.
suppressions=$root/tests/lsan.supp
lsan_options=suppressions=$suppressions:print_suppressions=0

run_target() {
  local area=$1 bin=$build/fuzz/${1}_fuzz
  local corpus_dir=$work/corpus/$area artifacts=$work/artifacts/$area log=$work/logs/$area.log
  local dict=()
  [ -f "$root/tests/fuzz/$area.dict" ] && dict=(-dict="$root/tests/fuzz/$area.dict")
  mkdir -p "$corpus_dir" "$artifacts" "$work/logs"
  rm -f "$artifacts"/*
  ASAN_OPTIONS=detect_leaks=1:print_stacktrace=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=$lsan_options \
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$area]:-65536}" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "${dict[@]}" "$corpus_dir" "$work/seeds/$area" >"$log" 2>&1
}

targets=()
for bin in "$build"/fuzz/*_fuzz; do
  area=$(basename "$bin" _fuzz)
  if [ -n "${FUZZ_TARGETS:-}" ] && ! [[ " $FUZZ_TARGETS " == *" $area "* ]]; then continue; fi
  targets+=("$area")
done
[ ${#targets[@]} -gt 0 ] || { echo "run-fuzzers: no targets built in $build/fuzz" >&2; exit 1; }

for area in "${targets[@]}"; do setup_seeds "$area"; done

echo "Fuzzing ${targets[*]} for $seconds s each, $jobs at a time (logs in $work/logs)"
declare -A status
running=0
for area in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
  ( run_target "$area"; echo $? >"$work/logs/$area.rc" ) &
  running=$((running + 1))
done
wait

failed=0
printf '%-12s %8s %10s %8s  %s\n' target seconds runs corpus result
for area in "${targets[@]}"; do
  log=$work/logs/$area.log
  rc=$(cat "$work/logs/$area.rc" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  size=$(ls "$work/corpus/$area" | wc -l)
  result=clean
  if [ "$rc" != 0 ] || ls "$work/artifacts/$area"/* >/dev/null 2>&1 ||
     grep -qE '^(==[0-9]+==)?ERROR: |runtime error: ' "$log"; then
    result="REPORT (exit $rc): $(grep -m1 -E 'ERROR: |runtime error: ' "$log")"
    failed=1
  fi
  printf '%-12s %8s %10s %8s  %s\n' "$area" "${took:--}" "${runs:--}" "$size" "$result"
done
if [ "$failed" != 0 ]; then
  echo "run-fuzzers: a target reported a fault; the input is in $work/artifacts, the report in $work/logs" >&2
  for area in "${targets[@]}"; do
    ls "$work/artifacts/$area"/* 2>/dev/null
  done
  exit 1
fi
