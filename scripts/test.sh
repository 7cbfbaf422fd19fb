#!/usr/bin/env bash
# Builds and runs every test of the project: the g++, clang and sanitizer
# configurations with all their tests, a g++ Release build of the program and
# its tests with warnings as errors, the macOS cross build and its program's
# end-to-end and shell completion tests run through scripts/macos_run.sh
# (the macos-run configuration), clang-tidy over
# the C++ sources, shellcheck over the shell scripts, a check that every test
# has a time limit, and every libFuzzer target for KAVROLIN_FUZZ_SECONDS (60)
# seconds. The configurations build side by side, ctest runs in parallel on
# the processors this process may use, and the fuzz targets run side by side
# while the other tests run. The libcxx configuration builds with clang++
# against libc++, the C++ library of the macOS build, and runs the unit and
# end-to-end tests there.
#
# First it installs what the tests need and is missing: Debian's packages
# where apt-get exists and this user may install them (root, or sudo without
# a password), Homebrew's formulae where brew exists; otherwise it prints one
# list of everything missing and the command that would install it. A suite
# or configuration whose tool is still absent is skipped. Without GoogleTest
# the run fails: the unit and end-to-end tests are what it stands on. The
# last lines name each skip with its reason ("skipped NAME: REASON") and
# each failure, and the closing line counts every test:
# "N passed, N failed, N skipped".
#
# It reports as it goes: each step's start and end with the time since the
# run began ("test.sh [1:05] build clang: passed in 52 s"), the macOS
# build's own lines (npm ci's among them), and, while steps run, a line at
# least every 20 seconds naming each with how long it has run and how far
# its log has come ("[57/98]" from a build, "61/160" from ctest).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS
logs=$root/build/logs
rm -rf "$logs"
mkdir -p "$logs"
# One file for each step that is running, its name and log in it: the
# steps run in background jobs, and the heartbeat reads what they left.
running=$logs/running
mkdir -p "$running"

# say TEXT: a line of the report, with the time since the run began.
say() {
  local t=$((SECONDS - started))
  printf 'test.sh [%d:%02d] %s\n' $((t / 60)) $((t % 60)) "$*"
}

# step_start NAME [LOG]: says that the step NAME starts, its output in LOG,
# and records it for the heartbeat.
step_start() {
  say "$1: started${2:+ (log: ${2#"$root"/})}"
  printf '%s\n%s\n%s\n' "$1" "$SECONDS" "${2-}" >"$running/${1//[^A-Za-z0-9]/_}"
}

# step_end NAME STATUS: says how the step NAME ended and how long it took.
step_end() {
  local file=$running/${1//[^A-Za-z0-9]/_} since=$SECONDS outcome
  [ -f "$file" ] && since=$(sed -n 2p "$file")
  rm -f "$file"
  case $2 in
    0) outcome=passed ;;
    77) outcome=skipped ;;
    *) outcome="FAILED (status $2)" ;;
  esac
  say "$1: $outcome in $((SECONDS - since)) s"
}

# step NAME LOG COMMAND...: runs COMMAND as the step NAME, its output into
# LOG, and returns its status.
step() {
  local name=$1 log=$2 status=0
  shift 2
  step_start "$name" "$log"
  "$@" >"$log" 2>&1 || status=$?
  step_end "$name" "$status"
  return "$status"
}

# How far the log LOG has come: its last line, where ninja's "[N/M]" leads
# it; ctest's last "N/M Test" among the "Start" lines; else its last line,
# cut to 50 bytes.
progress_of() {
  local last counted
  [ -n "$1" ] && [ -s "$1" ] || return 0
  last=$(tail -n 1 "$1" | tr -d '\r')
  if [[ $last =~ ^\[([0-9]+/[0-9]+)\] ]]; then
    printf '[%s]' "${BASH_REMATCH[1]}"
    return
  fi
  counted=$(tail -n 40 "$1" | sed -nE 's/^ *([0-9]+\/[0-9]+) Test .*/\1/p' |
    tail -n 1)
  if [[ -n $counted ]]; then
    printf '%s' "$counted"
  else
    printf '%s' "${last:0:50}"
  fi
}

# Every 20 seconds, one line naming the steps that are still running.
heartbeat() {
  local file name since log items progress
  while sleep 20; do
    items=""
    for file in "$running"/*; do
      [ -f "$file" ] || continue
      { read -r name && read -r since && read -r log; } <"$file" || continue
      progress=$(progress_of "$log")
      items+="${items:+; }$name $((SECONDS - since)) s${progress:+, $progress}"
    done
    [ -n "$items" ] && say "still running: $items"
  done
}
heartbeat &
heartbeat_pid=$!

# The temporary files of every step go to a directory of the run's own,
# open to all as /tmp is (the install test runs a step as another user):
# whatever a step leaves behind is found there at the end, apart from what
# other users of the machine put into /tmp meanwhile.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kavrolin-test.XXXXXX")
chmod 1777 "$scratch"
export TMPDIR=$scratch
trap 'kill "$heartbeat_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT

# shellcheck source=scripts/ensure_packages.sh
source scripts/ensure_packages.sh
# Its lines, apt-get's among them, go to the terminal: they show how far it
# has come. It runs in this shell, since it may extend PATH.
step_start "the tools the tests need"
ensure_test_packages
step_end "the tools the tests need" 0

# ctest's jobs: the processors this process may run on (nproc follows the
# affinity mask of taskset and cgroups; getconf counts every processor).
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
# ctest's limit for a test that sets none; every test of this project sets
# its own (scripts/check_timeouts.cmake checks that), so this only catches one
# that slipped through.
ctest_timeout=300

passed=0
failed=0
skipped=0
failures=()
skips=()
gtest_missing=no

# skip NAME REASON: a test, suite or configuration that did not run, and why.
skip() {
  echo "test.sh: skipping $1: $2"
  skips+=("$1: $2")
  skipped=$((skipped + 1))
}

# fail NAME LOG: a build or suite that failed, with the end of its log.
fail() {
  echo "test.sh: $1 FAILED (log: $2)"
  tail -n 80 "$2"
  failures+=("$1")
  failed=$((failed + 1))
}

# Every configuration but the g++ ones needs a tool of its own. macos-run
# builds its tests beside the others; they run once the macOS program is
# built.
presets=(dev release-werror macos-run)
if command -v clang++ >/dev/null; then
  presets+=(clang)
else
  skip "the clang configuration" "clang++ not found"
fi
if libcxx_present; then
  presets+=(libcxx)
else
  skip "the libc++ configuration" \
    "clang++ with libc++ (clang++ -stdlib=libc++) not found"
fi
if sanitizer_runtime_present; then
  presets+=(asan)
else
  skip "the sanitizer configuration" \
    "the sanitizer runtime (g++ -fsanitize=address,undefined) not found"
fi
fuzz=yes
if ! fuzzer_runtime_present; then
  skip "the fuzz targets" "libFuzzer's runtime (clang++ -fsanitize=fuzzer) not found"
  fuzz=no
fi

# build PRESET: configures and builds one preset, its log in build/logs. The
# test suites whose library (GoogleTest, ICU, Google Benchmark) is missing
# are registered as skipped tests; the shell tests skip themselves where
# their tool is missing.
build() {
  local status=0
  step_start "build $1" "$logs/$1.log"
  { cmake --preset "$1" -DKAVROLIN_SKIP_MISSING_TEST_TOOLS=ON &&
    cmake --build --preset "$1"; } >"$logs/$1.log" 2>&1 || status=$?
  step_end "build $1" "$status"
  return "$status"
}

# check_timeouts: checks that every test of the dev build has a time limit.
check_timeouts() {
  ctest --preset dev --show-only=json-v1 >"$logs/tests.json" &&
    cmake -DTESTS="$logs/tests.json" -P scripts/check_timeouts.cmake
}

# test_preset PRESET: runs the preset's tests in parallel, its log in
# build/logs.
test_preset() {
  step "tests of $1" "$logs/$1.test.log" \
    ctest --preset "$1" -j "$jobs" --timeout "$ctest_timeout"
}

# skip_reasons LASTTEST_LOG: prints "NAME<tab>REASON" for every test whose
# output in ctest's full log gives a reason for skipping: the lines
# "SKIP: REASON" of a skipped suite or shell test, joined by "; ", or the line
# after GoogleTest's "FILE:LINE: Skipped".
skip_reasons() {
  awk '
    /^[0-9]+\/[0-9]+ Testing: / {
      name = $0
      sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
      reason = ""
      after_skipped = 0
      next
    }
    after_skipped {
      if (reason == "" && $0 != "") reason = $0
      after_skipped = 0
      next
    }
    /^SKIP: / {
      line = substr($0, 7)
      reason = reason == "" ? line : reason "; " line
    }
    /: Skipped$/ { after_skipped = 1 }
    /^"[^"]*" end time:/ { if (reason != "") print name "\t" reason }
  ' "$1"
}

# count_tests PRESET LOG: adds the tests of one ctest run to the totals, with
# the reason of every test that skipped itself. ctest counts a skipped test
# among the passed ones ("100% tests passed, 0 tests failed out of 108") and
# lists it as "  12 - NAME (Skipped)". Where GoogleTest is missing, its
# suites are one failure of the whole run (counted once, below), not skips.
count_tests() {
  local summary total failed_here skipped_here=0 dropped=0 name reason
  local -A reasons=()
  summary=$(grep -E '^[0-9]+% tests passed' "$2" || true)
  echo "  $1: ${summary:-no summary}"
  if [[ ! $summary =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    fail "tests of $1 (no summary)" "$2"
    return
  fi
  failed_here=${BASH_REMATCH[1]}
  total=${BASH_REMATCH[2]}
  while IFS=$'\t' read -r name reason; do
    reasons[$name]=$reason
  done < <(skip_reasons "$root/build/$1/Testing/Temporary/LastTest.log")
  while read -r name; do
    reason=${reasons[$name]:-no reason given (see $2)}
    if [[ $gtest_missing == yes && $reason == "GoogleTest is not installed" ]]; then
      dropped=$((dropped + 1))
      continue
    fi
    skipped_here=$((skipped_here + 1))
    skips+=("$1: $name: $reason")
  done < <(sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \(Skipped\)$/\1/p' "$2")
  passed=$((passed + total - failed_here - skipped_here - dropped))
  failed=$((failed + failed_here))
  skipped=$((skipped + skipped_here))
  if ((failed_here > 0)); then
    echo "test.sh: tests of $1 FAILED (log: $2)"
    sed -n '/^The following tests FAILED:/,$p' "$2"
    failures+=("tests of $1")
  fi
}

# suite NAME STATUS LOG: counts one suite that ran as one test; status 77
# means it skipped itself, with a line "...: skipping SOMETHING: REASON" in
# its log.
suite() {
  case $2 in
    0)
      echo "test.sh: $1 passed"
      passed=$((passed + 1))
      ;;
    77)
      local why
      why=$(sed -n 's/^.*skipping [^:]*: //p' "$3" | head -n 1)
      skip "$1" "${why:-no reason given (see $3)}"
      ;;
    *) fail "$1" "$3" ;;
  esac
}

# The macOS build, its log in build/logs/macos.log; its own report lines
# (which say when npm ci installs zig and what it built) go to the terminal
# too. Its status is the script's.
macos_build() {
  local line status npm=no
  step_start "the macOS build" "$logs/macos.log"
  : >"$logs/macos.log"
  # npm's own lines, between the script's line that starts npm ci and its
  # next one, are shown too.
  { status=0
    bash scripts/macos_build.sh 2>&1 || status=$?
    echo "$status" >"$logs/macos.status"; } |
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$logs/macos.log"
      case $line in
        "macos_build.sh: "*)
          say "the macOS build: ${line#macos_build.sh: }"
          npm=no
          if [[ $line == *"npm ci"* ]]; then npm=yes; fi
          ;;
        "") ;;
        *) if [ "$npm" = yes ]; then say "the macOS build: npm: $line"; fi ;;
      esac
    done
  status=$(cat "$logs/macos.status")
  step_end "the macOS build" "$status"
  return "$status"
}

declare -A pids
for preset in "${presets[@]}"; do
  build "$preset" &
  pids[$preset]=$!
done
if [ "$fuzz" = yes ]; then
  # Builds the fuzz targets and runs them side by side; any finding fails.
  step "the fuzz targets" "$logs/fuzz.log" bash fuzz/run.sh &
  fuzz_pid=$!
fi
macos_build &
macos_pid=$!

test_pids=()
test_names=()
for preset in "${presets[@]}"; do
  if wait "${pids[$preset]}"; then
    # macos-run's tests wait for the macOS program; release-werror runs only
    # the test that needs a Release build, the start-up layout's.
    [[ $preset == macos-run ]] && continue
    if [[ $preset == dev ]]; then
      # The unit and end-to-end tests are what the run stands on: without
      # GoogleTest it cannot pass.
      if grep -q 'Skipping unit_tests: GoogleTest' "$logs/$preset.log"; then
        gtest_missing=yes
        fail "the unit and end-to-end tests: GoogleTest is not installed" \
          "$logs/$preset.log"
      fi
      # Every test has a time limit of its own.
      status=0
      step "the time limit of every test" "$logs/timeouts.log" \
        check_timeouts || status=$?
      suite "the time limit of every test" "$status" "$logs/timeouts.log"
    fi
    test_preset "$preset" &
    test_pids+=($!)
    test_names+=("$preset")
  else
    fail "build $preset" "$logs/$preset.log"
  fi
done

# clang-tidy reads the compile commands of the clang build, or of the g++ one
# where there is no clang.
tidy_build=build/dev
[[ " ${test_names[*]} " == *" clang "* ]] && tidy_build=build/clang
if command -v clang-tidy >/dev/null; then
  step clang-tidy "$logs/clang-tidy.log" bash scripts/clang_tidy.sh "$tidy_build" &
  tidy_pid=$!
else
  skip "clang-tidy" "clang-tidy not found"
fi

if command -v shellcheck >/dev/null; then
  status=0
  step shellcheck "$logs/shellcheck.log" bash scripts/shellcheck.sh || status=$?
  suite "shellcheck" "$status" "$logs/shellcheck.log"
else
  skip "shellcheck of the shell scripts" "shellcheck not found"
fi

status=0
wait "$macos_pid" || status=$?
suite "the macOS build" "$status" "$logs/macos.log"

# The macOS program's tests, once both it and their configuration are built,
# beside the other configurations' tests: the runner says first whether it
# can run here (status 77 and why not).
if [[ $status != 0 ]]; then
  skip "the macos-run configuration" "the macOS program was not built"
elif [[ " ${failures[*]} " == *" build macos-run "* ]]; then
  :
else
  runner_status=0
  step "the macOS runner's first run" "$logs/macos-run.probe.log" \
    bash scripts/macos_run.sh build/macos/kavrolin --help || runner_status=$?
  if ((runner_status == 77)); then
    skip "the macos-run configuration" \
      "$(sed -n 's/^macos_run\.sh: //p' "$logs/macos-run.probe.log" | head -n 1)"
  else
    test_preset macos-run &
    test_pids+=($!)
    test_names+=(macos-run)
  fi
fi

for k in "${!test_pids[@]}"; do
  wait "${test_pids[$k]}" || true
  count_tests "${test_names[$k]}" "$logs/${test_names[$k]}.test.log"
done

if [ -n "${tidy_pid-}" ]; then
  status=0
  wait "$tidy_pid" || status=$?
  suite "clang-tidy" "$status" "$logs/clang-tidy.log"
fi

if [ "$fuzz" = yes ]; then
  # "fuzz: 3 passed, 0 failed": each target counts as one test.
  status=0
  wait "$fuzz_pid" || status=$?
  grep -E '^fuzz:' "$logs/fuzz.log" || true
  fuzz_summary=$(grep -E '^fuzz: [0-9]+ passed, [0-9]+ failed$' "$logs/fuzz.log" || true)
  if [[ $fuzz_summary =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
    passed=$((passed + BASH_REMATCH[1]))
    if ((BASH_REMATCH[2] > 0)); then
      failures+=("fuzz targets")
      failed=$((failed + BASH_REMATCH[2]))
    fi
  elif ((status != 0)); then
    fail "build of the fuzz targets" "$logs/fuzz.log"
  fi
fi

# Nothing may be left in the temporary directory: one test.
left=$(cd "$scratch" && ls -A)
if [ -z "$left" ]; then
  passed=$((passed + 1))
else
  say "left in the temporary directory ($scratch):"
  printf '%s\n' "$left" | sed 's/^/  /'
  failures+=("files left in the temporary directory")
  failed=$((failed + 1))
fi

kill "$heartbeat_pid" 2>/dev/null || true
say "finished in $((SECONDS - started)) s"
# One line for each skip that the closing line counts, and one for each
# failure.
for entry in "${skips[@]}"; do
  echo "skipped $entry"
done
for entry in "${failures[@]}"; do
  echo "failed $entry"
done
echo "$passed passed, $failed failed, $skipped skipped"
((${#failures[@]} == 0))
