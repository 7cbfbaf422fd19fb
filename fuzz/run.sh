#!/usr/bin/env bash
# Builds the libFuzzer targets with the "fuzz" preset and runs them side by
# side for a bounded time, each starting from the corpus in
# fuzz/corpus/<target>. Fails on any finding; the input that shows it is kept
# in build/fuzz/findings/.
#
#   KAVROLIN_FUZZ_SECONDS   seconds per target (default 60)
#   KAVROLIN_FUZZ_TARGETS   targets to run (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${KAVROLIN_FUZZ_SECONDS:-60}"
targets="${KAVROLIN_FUZZ_TARGETS:-command_line banner completion}"

cmake --preset fuzz
cmake --build --preset fuzz

bin="$root/build/fuzz/fuzz"
findings="$root/build/fuzz/findings"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings"

# The command-line target runs the banner action: give it a small banner of
# its own, away from the repository's sample.
mkdir -p "$work/run/txt"
printf 'ab c\n' >"$work/run/txt/banner.txt"

# Scratch files of the targets (debug files) go there too.
export TMPDIR="$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

logs="$root/build/fuzz/logs"
mkdir -p "$logs"

# run_target TARGET: one target for the bounded time, its log in $logs.
run_target() {
  local target=$1 dict
  case "$target" in
    banner) dict="$root/fuzz/banner.dict" ;;
    *) dict="$root/fuzz/kavrolin.dict" ;;
  esac
  # New inputs go to a scratch corpus; the repository's corpus is only read.
  mkdir -p "$work/corpus/$target"
  cd "$work/run" &&
    "$bin/fuzz_$target" \
      -max_total_time="$seconds" \
      -error_exitcode=1 \
      -timeout_exitcode=1 \
      -timeout=25 \
      -rss_limit_mb=4096 \
      -max_len=4096 \
      -print_final_stats=1 \
      -dict="$dict" \
      -artifact_prefix="$findings/$target-" \
      "$work/corpus/$target" "$root/fuzz/corpus/$target" \
      >"$logs/$target.log" 2>&1
}

# The targets run side by side, each in a process of its own.
declare -A pids
for target in $targets; do
  echo "fuzz: $target for ${seconds}s (log: $logs/$target.log)"
  run_target "$target" &
  pids[$target]=$!
done
passed=0
failed=0
for target in $targets; do
  log="$logs/$target.log"
  if wait "${pids[$target]}"; then
    grep -E '^(Done|stat::(number_of_executed_units|new_units_added))' "$log" |
      sed "s/^/fuzz: $target: /"
    passed=$((passed + 1))
  else
    tail -n 60 "$log" >&2
    echo "fuzz: $target found a fault; its input is in $findings/" >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
