#!/usr/bin/env bash
# Checks the picture of the README: tools/banner_svg.py, given what the
# program prints for the sample banner, makes exactly the committed SVG; it
# draws the terminal as it shows the output (the prompt and the command
# first, the output's empty lines and indents kept, the next prompt and the
# cursor where the output leaves it, the same padding on every side); and it
# refuses input that is not the program's output instead of drawing
# something else. Exits with status 77 (skipped) without python3.
#
#   banner_svg_test.sh PROGRAM SCRIPT BANNER SVG
#
# BANNER is the sample txt/banner.txt, SVG the committed picture of it.
set -u
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "${BASH_SOURCE[0]%"${BASH_SOURCE[0]##*/}"}./lib.sh"
program=$(absolute "$1")
script=$(absolute "$2")
banner=$(absolute "$3")
svg=$(absolute "$4")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$here/tools_path.sh" "$tmp/tools" cat cmp diff grep head mkdir python3 \
  rm || exit 1
export PATH=$tmp/tools
have python3 || exit 77

mkdir -p "$tmp/work/txt"
cat "$banner" >"$tmp/work/txt/banner.txt"
(cd "$tmp/work" && "$program") >"$tmp/output" || exit 1
if PYTHONDONTWRITEBYTECODE=1 python3 "$script" <"$tmp/output" \
  >"$tmp/banner.svg" 2>"$tmp/err" && cmp -s "$svg" "$tmp/banner.svg"; then
  pass
else
  fail "$svg is not the picture of the program's output; make it again:"
  echo "  (cd ${banner%/txt/banner.txt} && $program) | python3 $script > $svg"
  cat "$tmp/err"
  diff "$svg" "$tmp/banner.svg" | head -n 20
fi

# Each row: an input (printf's format) and what the script does with it:
# "refused", or a piece of the SVG it makes. Cells are 9 by 18 pixels, the
# padding 18; the prompt and the command take the first row, in #cdd6f4.
a='\e[38;2;255;0;16ma\e[0m'
lf='\e[38;2;0;0;0m\n\e[0m'
blank='\e[38;2;0;0;0m \e[0m'
rows=(
  "$a|<text y=\"32\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"15\"><tspan x=\"18\" fill=\"#cdd6f4\">\$</tspan><tspan x=\"36\" fill=\"#cdd6f4\">k</tspan><tspan x=\"45\" fill=\"#cdd6f4\">a</tspan>"
  '\e[38;2;1;2;3m\xe2\x96\x88\e[0m|<rect x="18" y="36" width="9" height="18" fill="#010203"/>'
  "$a$lf|<tspan x=\"18\" fill=\"#ff0010\">a</tspan>"
  '\e[38;2;0;0;0m<\e[0m|<tspan x="18" fill="#000000">&lt;</tspan>'
  # The output's first empty line and its indent stay.
  "$lf$a|<text y=\"68\""
  "$blank$blank$a|<tspan x=\"36\" fill=\"#ff0010\">a</tspan>"
  # The cursor after the next prompt: on a row of its own after a final
  # line feed, after the output's last character without one.
  "$a$lf|<rect x=\"36\" y=\"54\" width=\"9\" height=\"18\" fill=\"#cdd6f4\"/>"
  "$a|<rect x=\"45\" y=\"36\" width=\"9\" height=\"18\" fill=\"#cdd6f4\"/>"
  # As wide as the longest row up to its last visible character, here the
  # command's, and as high as the rows, with the padding on each side.
  "$a$blank$blank$blank$blank$blank$blank$blank$blank$blank$blank$blank$lf|width=\"126\" height=\"90\""
  'a plain line\n|refused'
  '\e[38;2;0;0;0ma|refused'
  '\e[38;2;256;0;0ma\e[0m|refused'
  '\e[38;2;0;0;0m\xff\e[0m|refused'
  '\e[38;2;0;0;0mab\e[0m|refused'
  '\e[38;2;0;0ma\e[0m|refused'
)
for row in "${rows[@]}"; do
  input=${row%%|*}
  want=${row#*|}
  # shellcheck disable=SC2059 # the input is the format
  printf -- "$input" >"$tmp/input"
  if PYTHONDONTWRITEBYTECODE=1 python3 "$script" <"$tmp/input" \
    >"$tmp/out" 2>"$tmp/err"; then
    got=made
    grep -Fq -- "$want" "$tmp/out" && got=$want
  else
    got=refused
  fi
  check "$input" "$want" "$got" || cat "$tmp/out" "$tmp/err"
done

finish
