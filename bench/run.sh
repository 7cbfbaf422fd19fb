#!/usr/bin/env bash
# Whole-process benchmarks of the banner. Builds a Release tree, generates the
# benchmark banners, checks that kavrolin's output is byte-identical across
# runs and to that of the reference program (bench/reference.c, plain C that
# does the banner job with the same bytes) on every banner before it is
# timed, then prints, section by section:
#
#   startup  kavrolin against the floor program (plain C that only writes as
#            many bytes as kavrolin's output has), on the 2 KiB banner and
#            without one; on Linux the .deb's program, which loads the C
#            library, against the floor linked the same way too
#   scaling  1 KiB to 64 MiB against the reference and the floor, with the
#            time per input byte and the page faults of each
#   cold     16 MiB and 64 MiB against the reference and the floor, each run
#            after a pause of COLD_PAUSE seconds (default 3), and back to
#            back beside it
#   bad      banners with bad bytes (cut inside a character, one bad byte at
#            the end, at the start, one in every 1,000, Latin-1) against
#            their well-formed twins of the same size and the reference, at
#            2 KiB, 256 KiB and 16 MiB, with the number of bad bytes of each
#   instructions  what callgrind counts of kavrolin and the reference on
#            each kind of the bad-byte table at 2 KiB and 16 MiB, the same
#            on every run however busy the machine is (needs valgrind)
#   large    16 MiB against cat of kavrolin's output, into a pipe and to
#            /dev/null, and CPU time against the floor; 2 KiB and 100 KiB
#            against cat
#   memory   peak memory on the 16 MiB banner
#   micro    the micro-benchmark of Print (needs Google Benchmark)
#
#   bench/run.sh [BUILD_DIR]      default build/bench; ROUNDS=9 by default
#
# SECTIONS=cold,bad runs only those sections (all by default). COLD_PAIRS sets
# the pairs of cold and of warm runs (default ROUNDS). Ratios are medians over
# ROUNDS rounds with their spread; the start-up, scaling, cold and bad-byte
# figures come from strictly alternating runs (kavrolin_paired), the others
# from hyperfine runs in alternating order.
#
# Installs hyperfine and GNU time from Debian when they are missing (where
# apt-get exists; elsewhere hyperfine has to be on PATH). bench/compare.sh
# times the other colouring tools.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

sections=${SECTIONS:-startup,scaling,cold,bad,instructions,large,memory,micro}
for section in ${sections//,/ }; do
  case $section in
  startup | scaling | cold | bad | instructions | large | memory | micro) ;;
  *)
    echo "run.sh: no section $section (startup, scaling, cold, bad," \
      "instructions, large, memory, micro)" >&2
    exit 2
    ;;
  esac
done
# wanted SECTION: whether SECTIONS names it.
wanted() {
  case ",$sections," in
  *",$1,"*) return 0 ;;
  *) return 1 ;;
  esac
}
# The rounds of the large sizes, where one round takes long: at most 3.
largeRounds=$((rounds < 3 ? rounds : 3))

# load_average: the machine's load averages over 1, 5 and 15 minutes, as
# uptime prints them (Linux and macOS alike).
load_average() {
  uptime | sed 's/.*load averages*: *//'
}

echo "Measuring $(git describe --always --dirty 2>/dev/null || echo "an unknown tree"), load average $(load_average)"
bench_prepare "${1:-build/bench}"
if wanted memory && [ "$(uname -s)" = Linux ] && [ ! -x /usr/bin/time ]; then
  ensure_packages time
fi
if wanted instructions && ! command -v valgrind >/dev/null &&
  command -v apt-get >/dev/null; then
  ensure_packages valgrind
fi

startup_section() {
  echo "Ratios, median of $rounds rounds of paired runs (times: median wall times of"
  echo "the first and second command):"
  cd "$work/2KiB"
  size=$(size_of out)
  interleaved "2 KiB banner to /dev/null, wall, vs the floor" 1000 \
    "$kavrolin" -- "$floor" "$size"
  mkdir -p "$work/none"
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
  echo
}

# The scaling table. Each size runs in its own directory with a generated
# banner, checked against the reference first. Each ratio is the median over
# its rounds of kavrolin_paired's median ratio; the time is kavrolin's
# median, per input byte; the page faults are the median of 9 runs of each
# program.
scaling_section() {
  local entry label bytes pairs sizeRounds dir versus output
  echo "Scaling, whole process, output to /dev/null (each ratio the median of the"
  echo "rounds, its lowest and highest round in brackets; page faults median of 9):"
  echo
  echo "| input | output | kavrolin | per input byte | vs reference | vs floor | page faults: kavrolin, reference, floor |"
  echo "|---|---|---|---|---|---|---|"
  # Each entry: label, input bytes, pairs a round, rounds.
  for entry in "1 KiB:1024:300:$rounds" "2 KiB:2048:300:$rounds" \
    "4 KiB:4096:300:$rounds" "14 KB:14000:300:$rounds" \
    "16 KiB:16384:300:$rounds" "256 KiB:262144:30:$largeRounds" \
    "1 MiB:1048576:10:$largeRounds" "4 MiB:4194304:5:$largeRounds" \
    "16 MiB:16777216:3:$largeRounds" "64 MiB:67108864:3:$largeRounds"; do
    IFS=: read -r label bytes pairs sizeRounds <<<"$entry"
    dir=$work/scale/$bytes
    prepare_banner "$dir" "$bytes" whole
    output=$bannerOutput
    cd "$dir"
    rounds=$sizeRounds interleaved "" "$pairs" "$kavrolin" -- "$reference" \
      >/dev/null
    versus="${pairMedian}x ($pairLow to $pairHigh)"
    rounds=$sizeRounds interleaved "" "$pairs" "$kavrolin" -- "$floor" \
      "$output" >/dev/null
    awk -v l="$label" -v o="$output" -v t="$pairTimeA" -v b="$bytes" \
      -v y="$versus" -v f="${pairMedian}x ($pairLow to $pairHigh)" \
      -v k="$("$faults" 9 "$kavrolin")" -v yf="$("$faults" 9 "$reference")" \
      -v ff="$("$faults" 9 "$floor" "$output")" 'BEGIN {
        printf "| %s | %d | %.3f ms | %.2f ns | %s | %s | %s, %s, %s |\n",
          l, o, t, t * 1e6 / b, y, f, k, yf, ff
      }'
    cd "$work"
    rm -rf "$dir"
  done
  echo
}

# cold_pairs MODE PAIRS COMMAND_A... -- COMMAND_B...: one kavrolin_paired run
# on fresh copies, after a pause before every run when MODE is cold; sets
# coldRatio, coldLow, coldHigh, coldTimeA and coldTimeB.
cold_pairs() {
  local mode=$1 pairs=$2 options=()
  shift 2
  [ "$mode" != cold ] || options=(--pause="$coldPause")
  fresh_copies
  read -r coldRatio coldLow coldHigh coldTimeA coldTimeB < <(
    "$paired" ${options[@]+"${options[@]}"} "$pairs" "$@" |
      awk '{ printf "%.3f %.3f %.3f %s %s\n", $1, $2, $3, $4, $5 }')
  [ -n "$coldTimeB" ]
}

# The cold table: the same pairs as the scaling table's, each run after a
# pause in which the machine idles, then the same back to back. On a virtual
# machine the first touch of memory after an idle spell can cost far more
# than in a run that follows another one closely, and more for large pages
# than for small ones: the floor on 2 MiB-aligned large pages against the
# plain floor shows what that alone costs.
cold_section() {
  local pairs=${COLD_PAIRS:-$rounds} entry label bytes dir mode
  local versusReference timeReference versusFloor timeFloor versusLarge
  local timeKavrolin
  coldPause=${COLD_PAUSE:-3}
  echo "Cold and warm, whole process, output to /dev/null: cold, each run after a"
  echo "pause of $coldPause s, the programs alternating; warm, back to back. Each figure"
  echo "the median of $pairs pairs, the quartiles of the pairs' ratios in brackets:"
  echo
  echo "| input | runs | kavrolin | reference | floor | vs reference | vs floor | floor on large pages vs floor |"
  echo "|---|---|---|---|---|---|---|---|"
  for entry in "16 MiB:16777216" "64 MiB:67108864"; do
    IFS=: read -r label bytes <<<"$entry"
    dir=$work/cold/$bytes
    prepare_banner "$dir" "$bytes" whole
    cd "$dir"
    for mode in cold warm; do
      cold_pairs "$mode" "$pairs" "$kavrolin" -- "$reference"
      versusReference="${coldRatio}x ($coldLow to $coldHigh)"
      timeReference=$coldTimeB
      timeKavrolin=$coldTimeA
      cold_pairs "$mode" "$pairs" "$kavrolin" -- "$floor" "$bannerOutput"
      versusFloor="${coldRatio}x ($coldLow to $coldHigh)"
      timeFloor=$coldTimeB
      cold_pairs "$mode" "$pairs" "$floor" "$bannerOutput" large -- \
        "$floor" "$bannerOutput"
      versusLarge="${coldRatio}x ($coldLow to $coldHigh)"
      [ "$mode" = warm ] || mode="cold, $coldPause s pause"
      # kavrolin's time is its median in the pairs with the reference.
      printf '| %s | %s | %.1f ms | %.1f ms | %.1f ms | %s | %s | %s |\n' \
        "$label" "$mode" "$timeKavrolin" "$timeReference" "$timeFloor" \
        "$versusReference" "$versusFloor" "$versusLarge"
    done
    cd "$work"
    rm -rf "$dir"
  done
  echo
}

# The bad-byte table: each banner with bad bytes against its well-formed
# twin of the same size (both kavrolin, each in its own directory) and
# against the reference on the same banner.
bad_section() {
  local entry label bytes pairs sizeRounds kind twin dir versusTwin
  echo "Bad bytes, whole process, output to /dev/null (each ratio the median of the"
  echo "rounds, its lowest and highest round in brackets; the twin is the whole"
  echo "banner of the same size):"
  echo
  echo "| input | banner | bad bytes | output | kavrolin | vs its well-formed twin | vs reference |"
  echo "|---|---|---|---|---|---|---|"
  for entry in "2 KiB:2048:300:$rounds" "256 KiB:262144:30:$largeRounds" \
    "16 MiB:16777216:3:$largeRounds"; do
    IFS=: read -r label bytes pairs sizeRounds <<<"$entry"
    twin=$work/bad/$bytes/whole
    for kind in whole cut bad-end bad-start bad-1000 latin1; do
      dir=$work/bad/$bytes/$kind
      prepare_banner "$dir" "$bytes" "$kind"
      versusTwin="-"
      if [ "$kind" != whole ]; then
        pairedOptions=(--dir-a="$dir" --dir-b="$twin")
        rounds=$sizeRounds interleaved "" "$pairs" "$kavrolin" -- "$kavrolin" \
          >/dev/null
        unset pairedOptions
        versusTwin="${pairMedian}x ($pairLow to $pairHigh)"
      fi
      cd "$dir"
      rounds=$sizeRounds interleaved "" "$pairs" "$kavrolin" -- "$reference" \
        >/dev/null
      cd "$work"
      # kavrolin's time is its median in the pairs with the reference.
      printf '| %s | %s | %s | %s | %.3f ms | %s | %s |\n' "$label" "$kind" \
        "$bannerBad" "$bannerOutput" "$pairTimeA" "$versusTwin" \
        "${pairMedian}x ($pairLow to $pairHigh)"
    done
    rm -rf "$work/bad/$bytes"
  done
  echo
}
# instructions COMMAND...: the instructions that callgrind counts in one run
# of the command, in the working directory, output to /dev/null.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
    2>&1 >/dev/null | awk '/Collected :/ { print $NF }'
}

# The instruction table: the bad-byte table's banners under callgrind, one
# run each, kavrolin against its twin and against the reference.
instructions_section() {
  local entry label bytes kind dir own twinCount referenceCount
  if ! command -v valgrind >/dev/null; then
    echo "valgrind is not on PATH: no instruction counts"
    return 0
  fi
  echo "Instructions, as callgrind counts them in one run (the same on every"
  echo "run):"
  echo
  echo "| input | banner | bad bytes | kavrolin | vs its well-formed twin | reference | vs reference |"
  echo "|---|---|---|---|---|---|---|"
  for entry in "2 KiB:2048" "16 MiB:16777216"; do
    IFS=: read -r label bytes <<<"$entry"
    for kind in whole cut bad-end bad-start bad-1000 latin1; do
      dir=$work/instructions/$kind
      prepare_banner "$dir" "$bytes" "$kind"
      cd "$dir"
      own=$(instructions "$kavrolin")
      referenceCount=$(instructions "$reference")
      cd "$work"
      [ "$kind" != whole ] || twinCount=$own
      awk -v l="$label" -v k="$kind" -v b="$bannerBad" -v o="$own" \
        -v t="$twinCount" -v r="$referenceCount" '
        function count(n) {
          if (n < 1e7) return sprintf("%.1f thousand", n / 1e3)
          return sprintf("%.1f million", n / 1e6)
        }
        BEGIN {
          printf "| %s | %s | %s | %s | %s | %s | %.3fx |\n", l, k, b,
            count(o), k == "whole" ? "-" : sprintf("%.3fx", o / t),
            count(r), o / r
        }'
    done
    rm -rf "$work/instructions"
  done
  echo
}

large_section() {
  cd "$work/2KiB"
  pair "2 KiB banner to /dev/null, wall, vs cat of its output" 300 \
    'w[1] / w[2]' "$kavrolin" "cat out"
  cd "$work/100KiB"
  pair "100 KiB banner to /dev/null, wall, vs cat of its output" 100 \
    'w[1] / w[2]' "$kavrolin" "cat out"
  cd "$work/16MiB"
  pairShell="sh" pair "16 MiB banner into a pipe, wall, vs cat of its output" \
    10 'w[1] / w[2]' "$kavrolin | cat >/dev/null" "cat out | cat >/dev/null"
  pair "16 MiB banner to /dev/null, wall, vs cat of its output" 10 \
    'w[1] / w[2]' "$kavrolin" "cat out"
  size=$(size_of out)
  pair "16 MiB banner to /dev/null, CPU, vs floor (large pages)" 10 \
    'c[1] / c[2]' "$kavrolin" "$floor $size large"
  pair "16 MiB banner to /dev/null, CPU, vs floor (plain malloc)" 10 \
    'c[1] / c[2]' "$kavrolin" "$floor $size"
  echo
}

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

memory_section() {
  local input size bound kavrolinPeak floorPeak
  cd "$work/16MiB"
  input=$(size_of txt/banner.txt)
  size=$(size_of out)
  bound=$(((input + size) / 1024 + 16384))
  kavrolinPeak=$(peak "$kavrolin")
  floorPeak=$(peak "$floor" "$size")
  echo "Peak memory, 16 MiB banner (KiB, median of 5 runs):"
  awk -v k="$kavrolinPeak" -v f="$floorPeak" -v b="$bound" 'BEGIN {
    printf "kavrolin %d, bound input + output + 16 MiB %d: %.2fx the bound\n", k, b, k / b
    printf "floor program %d\n", f
  }'
  echo
}

# With one repetition Google Benchmark reports the run itself and no
# aggregates, so the median rows are those of two repetitions and more.
micro_section() {
  local options=(--benchmark_repetitions="$rounds") suffix=_median
  if ((rounds < 2)); then
    options=() suffix=""
  else
    options+=(--benchmark_report_aggregates_only=true)
  fi
  if ((rounds < 2)); then
    echo "Micro-benchmark of Print, output to /dev/null, one repetition (bytes_per_second"
  else
    echo "Micro-benchmark of Print, output to /dev/null, median of $rounds repetitions (bytes_per_second"
  fi
  echo "counts input bytes):"
  "$benchBuild/bench/kavrolin_bench_apply" --benchmark_format=csv \
    ${options[@]+"${options[@]}"} 2>/dev/null |
    awk -F, -v suffix="$suffix" '$1 ~ "^\"BM_Print/[^\"]*" suffix "\"$" {
      gsub(/"/, "", $1)
      sub(suffix "$", "", $1)
      nsPerByte = 1e9 / $6
      printf "%-21s %8.2f ns per input byte, %7.1f MiB/s in, %7.1f MiB/s out\n",
        $1, nsPerByte, $6 / 1048576, $(NF) / 1048576
      cost[$1] = nsPerByte
    } END {
      if (!("BM_Print/16MiB" in cost) || !("BM_Print/100KiB" in cost)) {
        print "the micro-benchmark printed no rows" > "/dev/stderr"
        exit 1
      }
      printf "cost per input byte, 16 MiB over 100 KiB: %.2fx\n",
        cost["BM_Print/16MiB"] / cost["BM_Print/100KiB"]
    }'
}

for section in startup scaling cold bad instructions large memory micro; do
  if wanted "$section"; then
    cd "$work"
    "${section}_section"
    echo "Load average after the $section section: $(load_average)"
    echo
  fi
done
