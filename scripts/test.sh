#!/usr/bin/env bash
# Builds and runs every test of the project: the g++, clang and sanitizer
# configurations with all their tests, a g++ Release build with warnings as
# errors, and every libFuzzer target for KAVROLIN_FUZZ_SECONDS (60) seconds.
# The configurations build side by side, ctest runs in parallel, and the fuzz
# targets run side by side while the other tests run.
#
# First it installs what the tests need and is missing: Debian's packages
# where apt-get exists, Homebrew's formulae where brew exists; elsewhere it
# prints one list of what is missing. A suite whose tool is still absent is
# skipped with a one-line notice naming the tool; the builds and the unit and
# end-to-end tests always run and decide the status.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

source scripts/ensure_packages.sh
ensure_test_packages

jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
logs=$root/build/logs
rm -rf "$logs"
mkdir -p "$logs"

# Suites with a tool of their own: skipped, with a notice, where it is absent.
skipped=()
skip() {
  echo "test.sh: skipping $1: $2 not found"
  skipped+=("$1")
}
command -v zsh >/dev/null || skip "the zsh completion tests" zsh
command -v fish >/dev/null || skip "the fish completion tests" fish
fuzz=yes
if ! fuzzer_runtime_present; then
  skip "the fuzz targets" "libFuzzer's runtime (clang -fsanitize=fuzzer)"
  fuzz=no
fi
# Tests that name a missing shell stay out of the ctest run; the man page and
# package tests skip their own steps when mandoc, dpkg-deb or lintian is
# missing, and say so.
exclude=()
command -v zsh >/dev/null || exclude+=("shell\.zsh")
command -v fish >/dev/null || exclude+=("shell\.fish")
ctest_filter=()
if ((${#exclude[@]} > 0)); then
  ctest_filter=(-E "$(IFS='|'; echo "${exclude[*]}")")
fi

# build PRESET: configures and builds one preset, its log in build/logs.
build() {
  cmake --preset "$1" >"$logs/$1.log" 2>&1 &&
    cmake --build --preset "$1" >>"$logs/$1.log" 2>&1
}

# test PRESET: runs the preset's tests in parallel; prints ctest's summary.
test_preset() {
  ctest --preset "$1" -j "$jobs" "${ctest_filter[@]}" >"$logs/$1.test.log" 2>&1
}

# Every job runs in the background; wait_for NAME PID reports its outcome
# and shows the end of its log when it failed.
failures=()
wait_for() {
  if wait "$2"; then
    echo "test.sh: $1 passed"
  else
    echo "test.sh: $1 FAILED (log: $3)"
    tail -n 80 "$3"
    failures+=("$1")
  fi
}

started=$SECONDS
declare -A pids
for preset in dev clang asan release-werror; do
  build "$preset" &
  pids[$preset]=$!
done
if [ "$fuzz" = yes ]; then
  # Builds the fuzz targets and runs them side by side; any finding fails.
  bash fuzz/run.sh >"$logs/fuzz.log" 2>&1 &
  fuzz_pid=$!
fi

test_pids=()
test_names=()
for preset in dev clang asan; do
  wait_for "build $preset" "${pids[$preset]}" "$logs/$preset.log"
  if [[ " ${failures[*]-} " != *" build $preset "* ]]; then
    test_preset "$preset" &
    test_pids+=($!)
    test_names+=("$preset")
  fi
done
wait_for "build release-werror" "${pids[release-werror]}" \
  "$logs/release-werror.log"

passed=0
failed=0
for k in "${!test_pids[@]}"; do
  preset=${test_names[$k]}
  log=$logs/$preset.test.log
  wait_for "tests of $preset" "${test_pids[$k]}" "$log"
  # "100% tests passed, 0 tests failed out of 108"
  summary=$(grep -E '^[0-9]+% tests passed' "$log" || true)
  echo "  $preset: ${summary:-no summary}"
  if [[ $summary =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
done

if [ "$fuzz" = yes ]; then
  wait_for "fuzz targets" "$fuzz_pid" "$logs/fuzz.log"
  grep -E '^fuzz:' "$logs/fuzz.log" || true
fi

echo "test.sh: finished in $((SECONDS - started)) s"
if ((${#skipped[@]} > 0)); then
  echo "test.sh: skipped: $(IFS=';'; echo "${skipped[*]}")"
fi
if ((${#failures[@]} > 0)); then
  echo "test.sh: failed: $(IFS=';'; echo "${failures[*]}")"
  echo "tests: $passed passed, $((failed > 0 ? failed : 1)) failed"
  exit 1
fi
echo "tests: $passed passed, $failed failed"
