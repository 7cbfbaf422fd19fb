#!/usr/bin/env bash
# Whole-process benchmarks of the banner. Builds a Release tree, generates the
# benchmark banners, checks that kavrolin's output is byte-identical across
# runs, then times kavrolin in paired runs against the floor program (plain C
# that only writes as many bytes as kavrolin's output has) and against cat of
# its own output through the same sink, and prints the ratios (medians over
# ROUNDS rounds, with their spread) and peak memory. A scaling table from
# 1 KiB to 64 MiB times it against the floor and against the yardstick, the
# plain C program of ../shared/yardstick/limit.c that does the banner job
# with the same bytes (its rows are skipped where that file is missing), with
# the time per input byte and the page faults of each. On Linux it times the
# .deb's program, which loads the C library, against the floor linked the
# same way too. The start-up figures come from strictly alternating runs
# (kavrolin_paired), the others from hyperfine runs in alternating order.
#
#   bench/run.sh [BUILD_DIR]      default build/bench; ROUNDS=9 by default
#
# Installs hyperfine and GNU time from Debian when they are missing (where
# apt-get exists; elsewhere hyperfine has to be on PATH). bench/compare.sh
# times the other colouring tools.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

bench_prepare "${1:-build/bench}"
if [ "$(uname -s)" = Linux ] && [ ! -x /usr/bin/time ]; then
  ensure_packages time
fi

echo "Ratios, median of $rounds rounds of paired runs (times: median wall times of"
echo "the first and second command):"
cd "$work/2KiB"
size=$(size_of out)
interleaved "2 KiB banner to /dev/null, wall, vs the floor" 1000 \
  "$kavrolin" -- "$floor" "$size"
mkdir "$work/none"
(cd "$work/none" &&
  interleaved "no banner file, wall, vs the floor writing nothing" 1000 \
    "$kavrolin" -- "$floor" 0)
if [ -n "$debProgram" ]; then
  # The .deb's program loads the C library, and so does the dynamic floor.
  interleaved "2 KiB banner, the .deb's program vs the dynamic floor" 1000 \
    "$debProgram" -- "$floorDynamic" "$size"
  (cd "$work/none" &&
    interleaved "no banner file, the .deb's program vs the dynamic floor" \
      1000 "$debProgram" -- "$floorDynamic" 0)
  interleaved "the dynamic floor vs the floor, on the 2 KiB output" 1000 \
    "$floorDynamic" "$size" -- "$floor" "$size"
fi
echo "Page faults, 2 KiB banner (median of 9 runs): kavrolin $("$faults" 9 \
  "$kavrolin"), the floor $("$faults" 9 "$floor" "$size")"
if [ -n "$debProgram" ]; then
  echo "  the .deb's program $("$faults" 9 "$debProgram"), the dynamic floor" \
    "$("$faults" 9 "$floorDynamic" "$size")"
fi

# The scaling table. Each size runs in its own directory with a generated
# banner; kavrolin's output is checked against the yardstick's first. Each
# ratio is the median over its rounds of kavrolin_paired's median ratio;
# the time is kavrolin's median, per input byte; the page faults are the
# median of 9 runs of each program.
build_yardstick
echo
echo "Scaling, whole process, output to /dev/null (each ratio the median of the"
echo "rounds, its lowest and highest round in brackets; page faults median of 9):"
echo
echo "| input | output | kavrolin | per input byte | vs yardstick | vs floor | page faults: kavrolin, yardstick, floor |"
echo "|---|---|---|---|---|---|---|"
# Each entry: label, input bytes, pairs a round, rounds.
for entry in "1 KiB:1024:300:$rounds" "2 KiB:2048:300:$rounds" \
  "4 KiB:4096:300:$rounds" "14 KB:14000:300:$rounds" \
  "16 KiB:16384:300:$rounds" "256 KiB:262144:30:3" "1 MiB:1048576:10:3" \
  "4 MiB:4194304:5:3" "16 MiB:16777216:3:3" "64 MiB:67108864:3:3"; do
  IFS=: read -r label bytes pairs sizeRounds <<<"$entry"
  dir=$work/scale/$bytes
  mkdir -p "$dir/txt"
  "$benchBuild/bench/kavrolin_make_banner" "$bytes" >"$dir/txt/banner.txt"
  cd "$dir"
  output=$("$kavrolin" | wc -c | tr -d ' ')
  versus="-" yardstickFaults="-"
  if [ -n "$yardstick" ]; then
    cmp <("$kavrolin") <("$yardstick") >/dev/null || {
      echo "kavrolin and the yardstick differ on the $label banner" >&2
      exit 1
    }
    rounds=$sizeRounds interleaved "" "$pairs" "$kavrolin" -- "$yardstick" \
      >/dev/null
    versus="${pairMedian}x ($pairLow to $pairHigh)"
    yardstickFaults=$("$faults" 9 "$yardstick")
  fi
  rounds=$sizeRounds interleaved "" "$pairs" "$kavrolin" -- "$floor" \
    "$output" >/dev/null
  awk -v l="$label" -v o="$output" -v t="$pairTimeA" -v b="$bytes" \
    -v y="$versus" -v f="${pairMedian}x ($pairLow to $pairHigh)" \
    -v k="$("$faults" 9 "$kavrolin")" -v yf="$yardstickFaults" \
    -v ff="$("$faults" 9 "$floor" "$output")" 'BEGIN {
      printf "| %s | %d | %.3f ms | %.2f ns | %s | %s | %s, %s, %s |\n",
        l, o, t, t * 1e6 / b, y, f, k, yf, ff
    }'
  cd "$work"
  rm -rf "$dir"
done
echo
cd "$work/2KiB"
pair "2 KiB banner to /dev/null, wall, vs cat of its output" 300 'w[1] / w[2]' \
  "$kavrolin" "cat out"
cd "$work/100KiB"
pair "100 KiB banner to /dev/null, wall, vs cat of its output" 100 \
  'w[1] / w[2]' "$kavrolin" "cat out"
cd "$work/16MiB"
pairShell="sh" pair "16 MiB banner into a pipe, wall, vs cat of its output" 10 \
  'w[1] / w[2]' "$kavrolin | cat >/dev/null" "cat out | cat >/dev/null"
pair "16 MiB banner to /dev/null, wall, vs cat of its output" 10 \
  'w[1] / w[2]' "$kavrolin" "cat out"
size=$(size_of out)
pair "16 MiB banner to /dev/null, CPU, vs floor (large pages)" 10 \
  'c[1] / c[2]' "$kavrolin" "$floor $size large"
pair "16 MiB banner to /dev/null, CPU, vs floor (plain malloc)" 10 \
  'c[1] / c[2]' "$kavrolin" "$floor $size"

# peak COMMAND...: the median over five runs of the peak resident set in KiB
# (GNU time's %M on Linux, BSD time's -l in bytes on macOS).
peak() {
  local _
  for _ in 1 2 3 4 5; do
    if [ "$(uname -s)" = Darwin ]; then
      /usr/bin/time -l "$@" 2>&1 >/dev/null |
        awk '/maximum resident set size/ { print int($1 / 1024) }'
    else
      /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
    fi
  done | sort -n | sed -n 3p
}
input=$(size_of txt/banner.txt)
bound=$(((input + size) / 1024 + 16384))
kavrolinPeak=$(peak "$kavrolin")
floorPeak=$(peak "$floor" "$size")
echo
echo "Peak memory, 16 MiB banner (KiB, median of 5 runs):"
awk -v k="$kavrolinPeak" -v f="$floorPeak" -v b="$bound" 'BEGIN {
  printf "kavrolin %d, bound input + output + 16 MiB %d: %.2fx the bound\n", k, b, k / b
  printf "floor program %d\n", f
}'

echo
echo "Micro-benchmark of Print, output to /dev/null, median of $rounds repetitions (bytes_per_second"
echo "counts input bytes):"
"$benchBuild/bench/kavrolin_bench_apply" --benchmark_format=csv \
  --benchmark_repetitions="$rounds" --benchmark_report_aggregates_only=true \
  2>/dev/null |
  awk -F, '/^"BM_Print\/[^"]*_median"/ {
    gsub(/"/, "", $1)
    sub(/_median$/, "", $1)
    nsPerByte = 1e9 / $6
    printf "%-16s %8.2f ns per input byte, %7.1f MiB/s in, %7.1f MiB/s out\n",
      $1, nsPerByte, $6 / 1048576, $(NF) / 1048576
    cost[$1] = nsPerByte
  } END {
    printf "cost per input byte, 16 MiB over 100 KiB: %.2fx\n",
      cost["BM_Print/16MiB"] / cost["BM_Print/100KiB"]
  }'
