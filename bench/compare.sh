#!/usr/bin/env bash
# Times kavrolin against two other tools that colour text, on the benchmark
# banners of 2 KiB, 100 KiB and 16 MiB, in paired hyperfine runs with all
# output to /dev/null, and prints each tool's time over kavrolin's (medians
# over ROUNDS rounds, with their spread) and the table of the README.
#
#   bench/compare.sh [BUILD_DIR]   default build/bench; ROUNDS=9 by default
#
# The tools, installed from Debian when missing (where apt-get exists):
# - toilet -f term --gay -w 1000: reads the text on standard input and, with
#   the term font, prints it as it is, not as big letters (-w 1000 keeps the
#   lines unwrapped), colouring runs of characters with the 16 basic colours.
#   kavrolin_with_stdin hands it the banner as standard input; the cost of
#   that wrapper's extra exec, measured in the same round as kavrolin under
#   the wrapper minus kavrolin alone, is taken off toilet's time.
# - lolcat -f -t FILE: colours every character with a 24-bit escape sequence,
#   as kavrolin does (-f: also when the output is not a terminal, -t: 24-bit
#   colour). It is timed only on the banners it renders within a minute. It
#   reads the file in the locale's encoding and prints nothing of a UTF-8
#   banner without a UTF-8 locale, so it runs under C.UTF-8, whatever the
#   caller's locale (kavrolin, timed beside it, uses no locale).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

if command -v apt-get >/dev/null; then
  source scripts/ensure_packages.sh
  ensure_packages toilet lolcat
fi
# Debian puts lolcat in /usr/games, which is not on every PATH.
lolcat=$(PATH=$PATH:/usr/games command -v lolcat) || {
  echo "lolcat is needed on PATH" >&2
  exit 1
}
toilet=$(command -v toilet) || {
  echo "toilet is needed on PATH" >&2
  exit 1
}
# timeout is GNU coreutils; on macOS Homebrew's coreutils names it gtimeout.
timeout=$(command -v timeout || command -v gtimeout) || {
  echo "timeout (GNU coreutils) is needed on PATH" >&2
  exit 1
}

bench_prepare "${1:-build/bench}"

# strip: the text without its colour escape sequences and without the empty
# lines at its end (toilet does not print those).
strip() {
  LC_ALL=C sed "s/$(printf '\033')\[[0-9;]*m//g" | awk '
    { line[NR] = $0 }
    END {
      n = NR
      while (n > 0 && line[n] == "") n--
      for (i = 1; i <= n; i++) print line[i]
    }'
}

# Each tool must print the banner's own text, coloured: no big letters, no
# wrapped lines.
cd "$work/2KiB"
strip <txt/banner.txt >plain
"$toilet" -f term --gay -w 1000 <txt/banner.txt | strip | cmp - plain
LC_ALL=C.UTF-8 "$lolcat" -f -t txt/banner.txt | strip | cmp - plain
rm plain
echo "toilet and lolcat print the 2 KiB banner's text unchanged but for colour"
echo

# ratio_text: the last figure of pair for the table, to three digits.
ratio_text() {
  awk -v m="$pairMedian" -v l="$pairLow" -v h="$pairHigh" \
    'BEGIN { printf "%.3gx (%.3g to %.3g)", m, l, h }'
}

echo "Time of each tool over kavrolin's, median of $rounds rounds of paired runs"
echo "(times: median wall times of the tool, toilet's with the wrapper, and of"
echo "kavrolin):"
toiletRatio=() lolcatRatio=() labels=()
# Each entry: directory, label, timed runs of toilet and of lolcat per round.
for entry in "2KiB:2 KiB:300:30" "100KiB:100 KiB:50:5" "16MiB:16 MiB:3:2"; do
  IFS=: read -r name label toiletRuns lolcatRuns <<<"$entry"
  labels+=("$label")
  cd "$work/$name"
  pair "toilet -f term --gay, $label banner" "$toiletRuns" \
    '(w[1] - (w[3] - w[2])) / w[2]' \
    "$withStdin txt/banner.txt $toilet -f term --gay -w 1000" \
    "$kavrolin" "$withStdin txt/banner.txt $kavrolin"
  toiletRatio+=("$(ratio_text)")
  start=$(date +%s)
  # One untimed run first: a tool that takes over a minute is not timed.
  if LC_ALL=C.UTF-8 "$timeout" 60 "$lolcat" -f -t txt/banner.txt \
    >/dev/null; then
    LC_ALL=C.UTF-8 pair "lolcat -f -t, $label banner" "$lolcatRuns" \
      'w[1] / w[2]' "$lolcat -f -t txt/banner.txt" "$kavrolin"
    lolcatRatio+=("$(ratio_text)")
  else
    echo "lolcat -f -t, $label banner: not finished after" \
      "$(($(date +%s) - start)) s, not timed"
    lolcatRatio+=("over a minute, not timed")
  fi
done

echo
echo "Time of each tool over kavrolin's (median of $rounds rounds, spread):"
echo
echo "| banner | toilet -f term --gay | lolcat -f -t |"
echo "|---|---|---|"
for i in 0 1 2; do
  echo "| ${labels[i]} | ${toiletRatio[i]} | ${lolcatRatio[i]} |"
done
