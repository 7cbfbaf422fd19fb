# shellcheck shell=bash
# Sourced by bench/run.sh and bench/compare.sh from the repository root.
# bench_prepare builds a Release tree and the benchmark banners;
# prepare_banner makes one more and checks kavrolin's output on it against
# the reference program's; pair times commands in paired hyperfine runs,
# interleaved in strictly alternating ones. Needs bash 3.2 or later (macOS's
# works).

rounds=${ROUNDS:-9}

# size_of FILE: its size in bytes (wc, because stat's options differ between
# GNU and BSD).
size_of() {
  wc -c <"$1" | tr -d ' '
}

# bench_prepare BUILD_DIR: installs hyperfine when it is missing (from Debian,
# where apt-get exists; elsewhere it has to be on PATH) and, on Debian, lld,
# configures and builds
# the Release tree, and sets kavrolin, reference, floor, floorDynamic,
# withStdin, paired, faults, makeBanner and work (a temporary directory
# removed on exit). reference is kavrolin_reference (bench/reference.c), a
# plain C program that does the banner job with the same bytes. On Linux it
# also sets debProgram, the program that the .deb holds
# (cmake/install.cmake): a second build that loads the C library where
# kavrolin is static, kavrolin itself otherwise; elsewhere debProgram is
# empty. The programs are copies in work/bin (see fresh_copies). work/2KiB,
# work/100KiB and work/16MiB then each hold txt/banner.txt and out,
# kavrolin's output, once three runs have given the same bytes and the
# reference program and the .deb's program have given them too.
bench_prepare() {
  local build=$1 name dir targets same
  source scripts/ensure_packages.sh
  if ! command -v hyperfine >/dev/null; then
    if command -v apt-get >/dev/null; then
      ensure_packages hyperfine
    else
      echo "hyperfine is needed on PATH" >&2
      return 1
    fi
  fi
  # lld lays out the code that a banner run uses together (CMakeLists.txt),
  # as the release build does wherever it is installed.
  if [ "$(uname -s)" = Linux ] && ! command -v ld.lld >/dev/null &&
    command -v apt-get >/dev/null; then
    ensure_packages lld
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKAVROLIN_BUILD_TESTS=OFF -DKAVROLIN_BUILD_BENCHMARKS=ON >/dev/null
  targets=(kavrolin kavrolin_floor kavrolin_floor_dynamic kavrolin_with_stdin
    kavrolin_paired kavrolin_faults kavrolin_make_banner kavrolin_reference
    kavrolin_bench_apply)
  debBuild=""
  if [ "$(uname -s)" = Linux ]; then
    debBuild=kavrolin
    # The second build exists where the program is static.
    if cmake --build "$build" --target help |
      grep -x 'kavrolin_dynamic: .*' >/dev/null; then
      debBuild=dynamic/kavrolin
      targets+=(kavrolin_dynamic)
    fi
  fi
  cmake --build "$build" --target "${targets[@]}" >/dev/null
  build=$(cd "$build" && pwd)
  benchBuild=$build

  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/bin"
  fresh_copies
  kavrolin=$work/bin/kavrolin
  reference=$work/bin/kavrolin_reference
  makeBanner=$build/bench/kavrolin_make_banner
  debProgram=""
  [ -z "$debBuild" ] || debProgram=$work/bin/deb/kavrolin
  # shellcheck disable=SC2034  # read by the scripts that source this file
  floor=$work/bin/kavrolin_floor
  # shellcheck disable=SC2034  # read by the scripts that source this file
  floorDynamic=$work/bin/kavrolin_floor_dynamic
  # shellcheck disable=SC2034  # read by the scripts that source this file
  withStdin=$work/bin/kavrolin_with_stdin
  paired=$work/bin/kavrolin_paired
  # shellcheck disable=SC2034  # read by the scripts that source this file
  faults=$work/bin/kavrolin_faults
  for name in 2KiB:2048 100KiB:102400 16MiB:16777216; do
    dir=$work/${name%%:*}
    mkdir -p "$dir/txt"
    "$build/bench/kavrolin_make_banner" "${name#*:}" >"$dir/txt/banner.txt"
    (cd "$dir" && "$kavrolin" >out && "$kavrolin" >again1 &&
      "$kavrolin" >again2)
    cmp "$dir/out" "$dir/again1" && cmp "$dir/out" "$dir/again2"
    (cd "$dir" && "$reference" >again1)
    cmp "$dir/out" "$dir/again1"
    rm "$dir/again1" "$dir/again2"
    same="identical in 3 runs and from the reference"
    if [ -n "$debProgram" ]; then
      (cd "$dir" && "$debProgram" >deb)
      cmp "$dir/out" "$dir/deb"
      rm "$dir/deb"
      same="$same and from the .deb's program"
    fi
    printf '%-7s banner %9d bytes, output %10d bytes, %s\n' \
      "${name%%:*}" "$(size_of "$dir/txt/banner.txt")" \
      "$(size_of "$dir/out")" "$same"
  done
  echo
}

# prepare_banner DIR BYTES KIND: writes the benchmark banner of that size
# and kind (kavrolin_make_banner) to DIR/txt/banner.txt and checks that
# kavrolin writes the same bytes as the reference program on it, with one
# U+FFFD for every bad byte; sets bannerBad, its number of bad bytes, and
# bannerOutput, the size of kavrolin's output. Exits on a difference.
prepare_banner() {
  local dir=$1 bytes=$2 kind=$3 written
  mkdir -p "$dir/txt"
  "$makeBanner" "$bytes" "$kind" >"$dir/txt/banner.txt"
  bannerBad=$("$makeBanner" --bad-bytes "$dir/txt/banner.txt")
  if ! cmp -s <(cd "$dir" && "$kavrolin") <(cd "$dir" && "$reference"); then
    echo "kavrolin and the reference program differ on the $kind banner" \
      "of $bytes bytes" >&2
    exit 1
  fi
  # shellcheck disable=SC2034  # read by the scripts that source this file
  bannerOutput=$(cd "$dir" && "$kavrolin" | wc -c | tr -d ' ')
  written=$(cd "$dir" && "$reference" | { LC_ALL=C grep -ao $'\xef\xbf\xbd' ||
    true; } | wc -l | tr -d ' ')
  if [ "$written" -ne "$bannerBad" ]; then
    echo "the $kind banner of $bytes bytes has $bannerBad bad bytes, but" \
      "$written U+FFFD are written" >&2
    exit 1
  fi
}

# fresh_copies: copies the programs from the build tree to work/bin anew.
# How fast a program starts depends on how its file lies in the page cache:
# a file the linker has just written can start measurably slower than a copy
# of it, as an installed program is, and two copies of the same bytes can
# differ by a few per cent. So the programs run from copies, made anew for
# every round of the start-up figures, and the median over rounds takes in
# many layouts.
fresh_copies() {
  rm -rf "${work:?}/bin/"*
  cp "$benchBuild/kavrolin" "$benchBuild/bench/kavrolin_floor" \
    "$benchBuild/bench/kavrolin_floor_dynamic" \
    "$benchBuild/bench/kavrolin_with_stdin" \
    "$benchBuild/bench/kavrolin_paired" \
    "$benchBuild/bench/kavrolin_faults" \
    "$benchBuild/bench/kavrolin_reference" "$work/bin/"
  if [ -n "$debBuild" ]; then
    mkdir "$work/bin/deb"
    cp "$benchBuild/$debBuild" "$work/bin/deb/"
  fi
}

# pair LABEL RUNS FORMULA COMMAND...: ROUNDS rounds of one hyperfine run of
# the commands, RUNS timed runs each after RUNS/10 warm-up runs (at least 2);
# odd rounds run them in the order given, even rounds in reverse, so that a
# change of load on the machine does not always favour the same one. FORMULA
# is an awk expression over w[i], the median wall time of command i in the
# round, and c[i], its mean user plus system time; the figure is its median
# over the rounds, with the spread (lowest to highest round). Prints and sets
# as summarize does, with the first two commands' wall times. The
# commands run without a shell, with their output to /dev/null; pairShell=sh
# before the call runs them through sh (for pipes).
pair() {
  local label=$1 runs=$2 formula=$3
  shift 3
  local count=$# warmup=$((runs / 10)) round reversed figures=() shellArgs
  local order=() i
  ((warmup >= 2)) || warmup=2
  shellArgs=(-N)
  [ "${pairShell:-none}" = none ] || shellArgs=(--shell "$pairShell")
  for ((round = 1; round <= rounds; round++)); do
    reversed=$((round % 2 == 0))
    order=("$@")
    if ((reversed)); then
      order=()
      for ((i = count; i >= 1; i--)); do order+=("${!i}"); done
    fi
    if ! hyperfine "${shellArgs[@]}" --warmup "$warmup" --runs "$runs" \
      --output=null --export-csv "$work/round.csv" "${order[@]}" \
      >"$work/hyperfine.log" 2>&1; then
      cat "$work/hyperfine.log" >&2
      return 1
    fi
    # Columns: command,mean,stddev,median,user,system,min,max; rows in the
    # order the commands ran.
    figures+=("$(awk -F, -v count="$count" -v reversed="$reversed" '
      NR > 1 {
        i = reversed ? count + 2 - NR : NR - 1
        w[i] = $4
        c[i] = $5 + $6
      }
      END {
        printf "%.4f %.6f %.6f\n", '"$formula"', w[1] * 1000, w[2] * 1000
      }' "$work/round.csv")")
  done
  summarize "$label" 2 < <(printf '%s\n' "${figures[@]}")
}

# interleaved LABEL PAIRS COMMAND_A [ARG...] -- COMMAND_B [ARG...]: ROUNDS
# rounds of kavrolin_paired, which runs the two commands in strictly
# alternating pairs (PAIRS of them, in the working directory), each round on
# fresh copies of the programs; each round's figure is the median over its
# pairs of A's time divided by B's. The words of the array pairedOptions, when
# set, go to kavrolin_paired first (--pause, --dir-a, --dir-b). Prints as
# summarize does.
interleaved() {
  local label=$1 runs=$2 round
  shift 2
  local figures=()
  for ((round = 1; round <= rounds; round++)); do
    fresh_copies
    figures+=("$("$paired" ${pairedOptions[@]+"${pairedOptions[@]}"} "$runs" \
      "$@")") || return 1
  done
  # kavrolin_paired prints RATIO LOW HIGH A_MS B_MS.
  summarize "$label" 3 < <(printf '%s\n' "${figures[@]}" |
    awk '{ print $1, $4, $5 }')
}

# summarize LABEL DIGITS: reads one line "RATIO A_MS B_MS" for each round
# and prints LABEL, the median of the ratios to DIGITS decimals, the lowest
# and highest round, and the median over the rounds of the two times; sets
# pairMedian, pairLow, pairHigh, pairTimeA and pairTimeB.
summarize() {
  local label=$1 digits=$2 summary
  summary=$(awk -v digits="$digits" '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++)
        for (j = i; j > 1 && v[j - 1] > v[j]; j--) {
          t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
        }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { r[NR] = $1; a[NR] = $2; b[NR] = $3 }
    END {
      # median() sorts the ratios, so r[1] and r[NR] are the extremes.
      f = "%." digits "f"
      m = median(r, NR)
      printf f " " f " " f " %.3f %.3f\n", m, r[1], r[NR], median(a, NR),
        median(b, NR)
    }')
  read -r pairMedian pairLow pairHigh pairTimeA pairTimeB <<<"$summary"
  printf "%-56s %6.${digits}fx  (rounds %s to %s; %s ms, %s ms)\n" "$label" \
    "$pairMedian" "$pairLow" "$pairHigh" "$pairTimeA" "$pairTimeB"
}
