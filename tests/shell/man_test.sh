#!/usr/bin/env bash
# Checks the man page as written for an installation: mandoc finds nothing to
# complain about, every placeholder of the template has been replaced, the
# title line carries the program's version, its OPTIONS section lists exactly
# the flags of the program's help text, and fish's own generator of
# completions from man pages reads exactly those flags from it, each with its
# description, and nothing else. The checks whose tool is missing (mandoc;
# fish's generator, which needs fish's data directory and python3) are
# skipped with a line naming it; the test then exits with status 77
# (skipped) unless another check failed.
#
#   man_test.sh MANPAGE PROGRAM VERSION
set -u
page=$1
program=$2
version=$3
passed=0
failed=0
skipped=0

# The test sees only these tools; the program runs by its path.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
here=.
[[ ${BASH_SOURCE[0]} == */* ]] && here=${BASH_SOURCE[0]%/*}
sh "$here/tools_path.sh" "$tmp/tools" fish grep mandoc python3 rm sed sort \
  tail || exit 1
export PATH=$tmp/tools

# The checks with mandoc, then those with fish's generator.
mandoc_checks() {
  local lint left footer help_flags page_flags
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
}

# fish's generator parses the page's source and takes the options from its
# OPTIONS section; its other parsers take any line of the DESCRIPTION and
# the sections after it that begins with a dash (read as a flag, with the
# text after it as the description) for more.
generator_check() {
  local want got
  want="complete -c kavrolin -s h -l help -d 'Print the help text on standard output and exit; the banner is not printed'
complete -c kavrolin -s t -l toggle -d 'Accepted and listed in the help text; it changes nothing'"
  # Its output without the comment lines and the empty lines at its end.
  got=$(PYTHONDONTWRITEBYTECODE=1 python3 "$1" --stdout "$page" 2>"$tmp/err" |
    sed '/^#/d; /^$/d')
  if [[ $got != "$want" ]]; then
    printf 'FAIL: fish reads other completions from the man page\n'
    printf '  want:\n%s\n  got:\n%s\n' "$want" "$got"
    sed 's/^/  standard error: /' "$tmp/err"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

if command -v mandoc >/dev/null; then
  mandoc_checks
else
  echo "SKIP: mandoc is not installed: the checks of the page's form and flags"
  skipped=$((skipped + 1))
fi

generator=
if command -v fish >/dev/null; then
  # shellcheck disable=SC2016 # fish expands the variable
  generator=$(fish --no-config -c 'echo $__fish_data_dir')
  generator=$generator/tools/create_manpage_completions.py
fi
if [[ ! -f $generator ]]; then
  echo "SKIP: fish's tools (create_manpage_completions.py) are not installed: the completions fish makes of the page"
  skipped=$((skipped + 1))
elif ! command -v python3 >/dev/null; then
  echo "SKIP: python3 is not installed: the completions fish makes of the page"
  skipped=$((skipped + 1))
else
  generator_check "$generator"
fi

echo "$passed passed, $failed failed, $skipped skipped"
((failed == 0)) || exit 1
((skipped == 0)) || exit 77
