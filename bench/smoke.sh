#!/usr/bin/env bash
# Smoke checks of the benchmark's own programs, one check a call, as ctest
# runs them (bench/CMakeLists.txt); each does a bounded amount of work and
# times nothing:
#
#   bench/smoke.sh floor FLOOR
#   bench/smoke.sh with_stdin WITH_STDIN FILE
#   bench/smoke.sh faults FAULTS
#   bench/smoke.sh paired PAIRED
#   bench/smoke.sh banners MAKE_BANNER
#   bench/smoke.sh reference REFERENCE KAVROLIN MAKE_BANNER
#
# Prints what failed and exits with 1 on the first failure.
set -euo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# expect_status STATUS COMMAND...: runs the command and checks its status.
expect_status() {
  local want=$1 got=0
  shift
  "$@" >/dev/null 2>&1 || got=$?
  [ "$got" -eq "$want" ] || fail "$* exited with $got, not $want"
}

# absolute PATH: PATH from the root, for the checks that change directory.
absolute() {
  case $1 in
  /*) echo "$1" ;;
  *) echo "$PWD/$1" ;;
  esac
}

size_of() {
  wc -c <"$1" | tr -d ' '
}

# The floor writes exactly the bytes asked for, and nothing for zero.
check_floor() {
  local floor=$1 bytes
  for bytes in 0 1 100000; do
    [ "$("$floor" "$bytes" | wc -c | tr -d ' ')" -eq "$bytes" ] ||
      fail "$floor $bytes wrote another number of bytes"
  done
  [ "$("$floor" 3000000 large | wc -c | tr -d ' ')" -eq 3000000 ] ||
    fail "$floor 3000000 large wrote another number of bytes"
  expect_status 2 "$floor" 12x
}

# The wrapper hands its file to the program as standard input.
check_with_stdin() {
  local withStdin=$1 file=$2
  "$withStdin" "$file" cat >"$scratch/got"
  cmp -s "$file" "$scratch/got" || fail "$withStdin did not pass $file on"
  expect_status 1 "$withStdin" "$scratch/missing" cat
}

# The fault counter prints one count for a command that succeeds, and stops
# with status 1 when it fails.
check_faults() {
  local faults=$1
  [ "$("$faults" 3 true)" -gt 0 ] || fail "$faults counted no fault"
  expect_status 1 "$faults" 3 false
}

# The pair timer prints its five figures for two commands that succeed,
# stops with status 1 when one fails, sleeps before the timed runs when
# asked, and runs each command in its own directory when given one.
check_paired() {
  local paired start
  paired=$(absolute "$1")
  # shellcheck disable=SC2046  # the figures are words
  set -- $("$paired" 3 true -- true)
  [ $# -eq 5 ] || fail "kavrolin_paired printed $# figures, not 5"
  expect_status 1 "$paired" 3 true -- false
  expect_status 2 "$paired" --pause=soon 3 true -- true
  # Two timed runs after a pause of a second each take two seconds at
  # least, whatever the machine's load.
  start=$SECONDS
  "$paired" --pause=1 1 true -- true >/dev/null
  [ $((SECONDS - start)) -ge 1 ] || fail "kavrolin_paired --pause did not pause"
  mkdir "$scratch/a" "$scratch/b"
  touch "$scratch/a/only-a" "$scratch/b/only-b" "$scratch/only-here"
  (
    cd "$scratch"
    "$paired" --dir-a=a --dir-b=b 2 test -f only-a -- test -f only-b \
      >/dev/null || fail "kavrolin_paired --dir-a --dir-b ran elsewhere"
    expect_status 1 "$paired" --dir-a=b --dir-b=a 2 test -f only-a -- \
      test -f only-b
    # B without a directory of its own runs where the timer started.
    "$paired" --dir-a=a 2 test -f only-a -- test -f only-here >/dev/null ||
      fail "kavrolin_paired --dir-a moved B too"
  )
}

# The bad bytes that each kind of banner is made to hold, for BYTES.
expected_bad_bytes() {
  local kind=$1 bytes=$2
  case $kind in
  whole) echo 0 ;;
  bad-end | bad-start) echo $((bytes > 0 ? 1 : 0)) ;;
  bad-1000) echo $((bytes / 1000)) ;;
  esac
}

# Each kind of banner has exactly the size asked for, is the same in every
# call, and holds the bad bytes it is made to; a cut banner ends in one to
# three (a block cut short, or one whose last byte became a first), a Latin-1
# one holds many.
check_banners() {
  local makeBanner=$1 kind bytes bad want
  for kind in whole cut bad-end bad-start bad-1000 latin1; do
    for bytes in 0 1 13 2048 100000; do
      "$makeBanner" "$bytes" "$kind" >"$scratch/banner"
      "$makeBanner" "$bytes" "$kind" | cmp -s - "$scratch/banner" ||
        fail "the $kind banner of $bytes bytes differs between calls"
      [ "$(size_of "$scratch/banner")" -eq "$bytes" ] ||
        fail "the $kind banner of $bytes bytes has another size"
      bad=$("$makeBanner" --bad-bytes "$scratch/banner")
      case $kind in
      cut) [ "$bytes" -eq 0 ] || { [ "$bad" -ge 1 ] && [ "$bad" -le 3 ]; } ||
        fail "the cut banner of $bytes bytes has $bad bad bytes, not 1 to 3" ;;
      latin1) [ "$bytes" -lt 2048 ] || [ "$bad" -gt $((bytes / 20)) ] ||
        fail "the Latin-1 banner of $bytes bytes has only $bad bad bytes" ;;
      *) want=$(expected_bad_bytes "$kind" "$bytes")
        [ "$bad" = "$want" ] ||
          fail "the $kind banner of $bytes bytes has $bad bad bytes," \
            "not $want" ;;
      esac
    done
  done
  "$makeBanner" 2048 cut | cmp -s - <("$makeBanner" 2048 whole) &&
    fail "the cut banner is the whole one"
  expect_status 2 "$makeBanner" 100 shiny
  expect_status 2 "$makeBanner" 1e3
}

# run_both DIR: writes kavrolin's and the reference program's output for
# DIR/txt/banner.txt to DIR/kavrolin.out and DIR/reference.out and checks
# that they are the same bytes.
run_both() {
  local dir=$1
  (cd "$dir" && "$kavrolin" >kavrolin.out && "$reference" >reference.out) ||
    fail "a program failed on $dir/txt/banner.txt"
  cmp -s "$dir/kavrolin.out" "$dir/reference.out" ||
    fail "kavrolin and the reference differ on" \
      "$(od -An -c "$dir/txt/banner.txt" | head -c 300)"
}

# The reference program writes kavrolin's bytes, on texts at the edges of
# the decoding rule and on every kind of generated banner; each bad byte
# comes out as U+FFFD.
check_reference() {
  reference=$(absolute "$1") kavrolin=$(absolute "$2")
  local makeBanner=$3 text dir=$scratch/case kind bytes bad written
  mkdir "$dir"
  run_both "$dir"
  [ ! -s "$dir/kavrolin.out" ] || fail "no banner file printed something"
  mkdir "$dir/txt"
  local texts=(
    '' 'a' '  a  ' 'ab' 'a b' $'ab c\n' $'\t\r\n'
    $'\xc3\xa9' $'\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88'
    $'\xef\xbf\xbd\xef\xbf\xbd'
    $'\xff' $'\xff ' $'a\xffb' $'a\xe2\x82b' $'ab\xe2\x96'
    $'\xe2\x96\xe2\x96\x88'
    $'\x80\xbf\xc1\xbf\xc0\xaf' $'\xe0\x80\xaf\xe0\xa0\x80'
    $'\xed\xa0\x80\xed\x9f\xbf' $'\xf0\x8f\xbf\xbf\xf0\x90\x80\x80'
    $'\xf4\x8f\xbf\xbf\xf4\x90\x80\x80' $'\xf5\x80\xfe\xff' $'\xf1\x80\x80'
  )
  for text in "${texts[@]}"; do
    printf '%s' "$text" >"$dir/txt/banner.txt"
    run_both "$dir"
  done
  for kind in whole cut bad-end bad-start bad-1000 latin1; do
    for bytes in 1 2 3 13 1000 4099 100000; do
      "$makeBanner" "$bytes" "$kind" >"$dir/txt/banner.txt"
      run_both "$dir"
      bad=$("$makeBanner" --bad-bytes "$dir/txt/banner.txt")
      written=$({ LC_ALL=C grep -ao $'\xef\xbf\xbd' "$dir/reference.out" ||
        true; } | wc -l | tr -d ' ')
      # One bad byte alone is written unchanged, as every text of one byte.
      [ "$bytes" -eq 1 ] || [ "$written" -eq "$bad" ] ||
        fail "the $kind banner of $bytes bytes has $bad bad bytes," \
          "$written U+FFFD written"
    done
  done
}

check=$1
shift
case $check in
floor) check_floor "$@" ;;
with_stdin) check_with_stdin "$@" ;;
faults) check_faults "$@" ;;
paired) check_paired "$@" ;;
banners) check_banners "$@" ;;
reference) check_reference "$@" ;;
*) fail "no check named $check" ;;
esac
echo "ok: $check"
