#!/usr/bin/env bash
# Checks the man page as written for an installation: mandoc finds nothing to
# complain about, every placeholder of the template has been replaced, the
# title line carries the program's version, and its OPTIONS section lists
# exactly the flags of the program's help text. Exits with status 77 (skipped)
# without mandoc.
#
#   man_test.sh MANPAGE PROGRAM VERSION
set -u
page=$1
program=$2
version=$3
passed=0
failed=0

# The test sees only these tools; the program runs by its path.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
here=.
[[ ${BASH_SOURCE[0]} == */* ]] && here=${BASH_SOURCE[0]%/*}
sh "$here/tools_path.sh" "$tmp/tools" grep mandoc rm sed sort tail || exit 1
export PATH=$tmp/tools

if ! command -v mandoc >/dev/null; then
  echo "SKIP: mandoc is not installed"
  exit 77
fi

lint=$(mandoc -Tlint "$page" 2>&1)
if [[ $? -ne 0 || -n $lint ]]; then
  printf 'FAIL: mandoc -Tlint %s\n%s\n' "$page" "$lint"
  failed=$((failed + 1))
else
  passed=$((passed + 1))
fi

left=$(grep -n '@[A-Z_]*@' "$page")
if [[ -n $left ]]; then
  printf 'FAIL: placeholders left in %s\n%s\n' "$page" "$left"
  failed=$((failed + 1))
else
  passed=$((passed + 1))
fi

# The footer of the rendered page: the version at its left, from .TH.
footer=$(mandoc -Tascii "$page" | sed 's/.\x08//g' | tail -n 1)
if [[ $footer != "kavrolin $version "* ]]; then
  printf 'FAIL: the footer names no version %s\n  %s\n' "$version" "$footer"
  failed=$((failed + 1))
else
  passed=$((passed + 1))
fi

# The flags of the help text: the words that begin with "-" on the lines
# after "Flags:", up to the description.
help_flags=$("$program" --help | sed -n '/^Flags:$/,$p' | sed 1d |
  sed -E 's/^ +//; s/   .*//; s/, /\n/g' | sort)
if [[ -z $help_flags ]]; then
  echo "FAIL: no flags found in the help text of $program"
  failed=$((failed + 1))
fi

# The flags of the man page: the tags of its OPTIONS section (the lines
# indented by seven columns in the rendered page, bold overstrikes removed).
page_flags=$(mandoc -Tascii "$page" | sed 's/.\x08//g' |
  sed -n '/^OPTIONS$/,/^[A-Z]/p' | sed -n 's/^       \(-[^ ].*\)$/\1/p' |
  sed 's/, /\n/g' | sort)

if [[ $help_flags != "$page_flags" ]]; then
  printf 'FAIL: the man page lists other flags than the help text\n'
  printf '  help text: %s\n  man page:  %s\n' "${help_flags//$'\n'/ }" \
    "${page_flags//$'\n'/ }"
  failed=$((failed + 1))
else
  passed=$((passed + 1))
fi

echo "$passed passed, $failed failed"
((failed == 0))
