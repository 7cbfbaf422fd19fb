#!/usr/bin/env bash
# Whole-process benchmarks of the banner. Builds a Release tree, generates the
# benchmark banners, checks that kavrolin's output is byte-identical across
# runs, then times kavrolin in paired runs against cat of its own output
# through the same sink and against the floor program, and prints the ratios
# (medians over ROUNDS rounds of paired hyperfine runs) and peak memory.
#
#   bench/run.sh [BUILD_DIR]      default build/bench; ROUNDS=5 by default
#
# Installs hyperfine and GNU time from Debian when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
rounds=${ROUNDS:-5}

source scripts/ensure_packages.sh
command -v hyperfine >/dev/null && [ -x /usr/bin/time ] ||
  ensure_packages hyperfine time

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target kavrolin kavrolin_floor kavrolin_make_banner \
  kavrolin_bench_apply >/dev/null
build=$(cd "$build" && pwd)
kavrolin=$build/kavrolin
floor=$build/bench/kavrolin_floor

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The banners, each in a directory of its own as txt/banner.txt, with
# kavrolin's output next to it once three runs have given the same bytes.
for name in 2KiB:2048 100KiB:102400 16MiB:16777216; do
  dir=$work/${name%%:*}
  mkdir -p "$dir/txt"
  "$build/bench/kavrolin_make_banner" "${name#*:}" >"$dir/txt/banner.txt"
  (cd "$dir" && "$kavrolin" >out && "$kavrolin" >again1 &&
    "$kavrolin" >again2)
  cmp "$dir/out" "$dir/again1" && cmp "$dir/out" "$dir/again2"
  rm "$dir/again1" "$dir/again2"
  printf '%-7s banner %9d bytes, output %10d bytes, identical in 3 runs\n' \
    "${name%%:*}" "$(stat -c %s "$dir/txt/banner.txt")" \
    "$(stat -c %s "$dir/out")"
done
echo

# pair LABEL FIELD RUNS SHELL COMMAND_A COMMAND_B: ROUNDS rounds of hyperfine
# timing A and B one after the other; prints the median over the rounds of
# A's figure divided by B's. FIELD "wall" compares the medians of the wall
# time, "cpu" the means of user plus system time. SHELL "none" runs the
# commands directly, "sh" through the shell (for pipes).
pair() {
  local label=$1 field=$2 runs=$3 shell=$4 a=$5 b=$6 round ratios=()
  local shellArgs=(-N)
  [ "$shell" = none ] || shellArgs=(--shell "$shell")
  for ((round = 1; round <= rounds; round++)); do
    hyperfine "${shellArgs[@]}" --warmup 3 --runs "$runs" --output=null \
      --export-csv "$work/round.csv" "$a" "$b" >/dev/null 2>&1
    # Columns: command,mean,stddev,median,user,system,min,max
    ratios+=("$(awk -F, -v field="$field" 'NR > 1 {
        v[NR - 1] = field == "cpu" ? $5 + $6 : $4
      } END { printf "%.3f", v[1] / v[2] }' "$work/round.csv")")
  done
  printf '%s\n' "${ratios[@]}" | sort -n | awk -v label="$label" '
    { r[NR] = $1 }
    END {
      median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "%-58s %6.2fx  (rounds %s to %s)\n", label, median, r[1], r[NR]
    }'
}

echo "Ratios, median of $rounds rounds of paired runs:"
cd "$work/2KiB"
pair "1. 2 KiB banner to /dev/null, wall, vs cat of its output" wall 200 none \
  "$kavrolin" "cat out"
cd "$work/100KiB"
pair "   100 KiB banner to /dev/null, wall, vs cat of its output" wall 50 none \
  "$kavrolin" "cat out"
cd "$work/16MiB"
pair "2. 16 MiB banner into a pipe, wall, vs cat of its output" wall 10 sh \
  "$kavrolin | cat >/dev/null" "cat out | cat >/dev/null"
pair "   16 MiB banner to /dev/null, wall, vs cat of its output" wall 10 none \
  "$kavrolin" "cat out"
size=$(stat -c %s out)
pair "3. 16 MiB banner to /dev/null, CPU, vs floor (large pages)" cpu 10 none \
  "$kavrolin" "$floor $size"
pair "   16 MiB banner to /dev/null, CPU, vs floor (plain malloc)" cpu 10 none \
  "$kavrolin" "$floor $size plain"

# peak COMMAND...: the median over five runs of the peak resident set in KiB.
peak() {
  local k
  for k in 1 2 3 4 5; do
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
  done | sort -n | sed -n 3p
}
input=$(stat -c %s txt/banner.txt)
bound=$(((input + size) / 1024 + 16384))
kavrolinPeak=$(peak "$kavrolin")
floorPeak=$(peak "$floor" "$size")
echo
echo "Peak memory, 16 MiB banner (KiB, median of 5 runs):"
awk -v k="$kavrolinPeak" -v f="$floorPeak" -v b="$bound" 'BEGIN {
  printf "4. kavrolin %d, bound input + output + 16 MiB %d: %.2fx the bound\n", k, b, k / b
  printf "   floor program %d\n", f
}'

echo
echo "Micro-benchmark of Apply (bytes_per_second counts input bytes):"
"$build/bench/kavrolin_bench_apply" --benchmark_format=csv 2>/dev/null |
  awk -F, '/^"BM_Apply/ {
    gsub(/"/, "", $1)
    nsPerByte = 1e9 / $6
    printf "   %-16s %8.2f ns per input byte, %7.1f MiB/s in, %7.1f MiB/s out\n",
      $1, nsPerByte, $6 / 1048576, $(NF) / 1048576
    cost[$1] = nsPerByte
  } END {
    printf "5. cost per input byte, 16 MiB over 100 KiB: %.2fx\n",
      cost["BM_Apply/16MiB"] / cost["BM_Apply/100KiB"]
  }'
