#!/usr/bin/env bash
# Checks the picture of the README: tools/banner_svg.py, given what the
# program prints for the sample banner, makes exactly the committed SVG; and
# the script refuses input that is not the program's output instead of
# drawing something else. Exits with status 77 (skipped) without python3.
#
#   banner_svg_test.sh PROGRAM SCRIPT BANNER SVG
#
# BANNER is the sample txt/banner.txt, SVG the committed picture of it.
set -u
absolute() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$PWD/$1" ;;
  esac
}
program=$(absolute "$1")
script=$(absolute "$2")
banner=$(absolute "$3")
svg=$(absolute "$4")
here=.
[[ ${BASH_SOURCE[0]} == */* ]] && here=${BASH_SOURCE[0]%/*}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$here/tools_path.sh" "$tmp/tools" cat cmp diff grep head mkdir python3 \
  rm || exit 1
export PATH=$tmp/tools
if ! command -v python3 >/dev/null; then
  echo "SKIP: python3 is not installed"
  exit 77
fi
passed=0
failed=0

mkdir -p "$tmp/work/txt"
cat "$banner" >"$tmp/work/txt/banner.txt"
(cd "$tmp/work" && "$program") >"$tmp/output" || exit 1
if PYTHONDONTWRITEBYTECODE=1 python3 "$script" <"$tmp/output" \
  >"$tmp/banner.svg" 2>"$tmp/err" && cmp -s "$svg" "$tmp/banner.svg"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "FAIL: $svg is not the picture of the program's output; make it again:"
  echo "  (cd ${banner%/txt/banner.txt} && $program) | python3 $script > $svg"
  cat "$tmp/err"
  diff "$svg" "$tmp/banner.svg" | head -n 20
fi

# Each row: an input (printf's format) and what the script does with it:
# "refused", or a piece of the SVG it makes.
rows=(
  '\e[38;2;1;2;3m\xe2\x96\x88\e[0m|<rect x="12" y="12" width="9" height="18" fill="#010203"/>'
  '\e[38;2;255;0;16ma\e[0m\e[38;2;0;0;0m\n\e[0m|<tspan x="12" fill="#ff0010">a</tspan>'
  '\e[38;2;0;0;0m<\e[0m|<tspan x="12" fill="#000000">&lt;</tspan>'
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
  if [[ $got == "$want" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n  want: %s\n  got:  %s\n' "$input" "$want" "$got"
    cat "$tmp/out" "$tmp/err"
  fi
done

echo "$passed passed, $failed failed"
((failed == 0))
