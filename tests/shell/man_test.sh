#!/usr/bin/env bash
# Checks the man page as written for an installation: mandoc finds nothing to
# complain about, every placeholder of the template has been replaced, the
# title line carries the program's version, its OPTIONS section lists exactly
# the flags of the program's help text and so does its SYNOPSIS, its EXIT
# STATUS section gives each kind of run under the status the program returns
# for it and names no status that no run returns, what it says of the debug
# file (the mode of a new one, the lines a request with an error appends)
# and of the banner (no line feed added, the files of FILES) is what the
# program does, and fish's own generator of completions from man pages reads
# exactly those flags from it, each with its description, and nothing else.
# The checks whose tool is missing (mandoc; fish's generator, which needs
# fish's data directory and python3) are skipped with a line naming it; the
# test then exits with status 77 (skipped) unless another check failed.
#
#   man_test.sh MANPAGE PROGRAM VERSION ALLOC_FAIL_PROGRAM
#
# ALLOC_FAIL_PROGRAM is the test copy of the program whose allocations fail
# as its environment says, for the runs out of memory.
set -u
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "${BASH_SOURCE[0]%"${BASH_SOURCE[0]##*/}"}./lib.sh"
page=$1
program=$(absolute "$2")
version=$3
alloc_fail=$(absolute "$4")

# The test sees only these tools; the program runs by its path.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$here/tools_path.sh" "$tmp/tools" env fish grep ls mandoc mkdir python3 \
  rm sed sort tail tr wc || exit 1
export PATH=$tmp/tools

# The checks with mandoc, then those with fish's generator.
mandoc_checks() {
  local lint left footer help_flags page_flags
  lint=$(mandoc -Tlint "$page" 2>&1)
  if [[ $? -ne 0 || -n $lint ]]; then
    fail "mandoc -Tlint $page"
    printf '%s\n' "$lint"
  else
    pass
  fi

  left=$(grep -n '@[A-Z_]*@' "$page")
  if [[ -n $left ]]; then
    fail "placeholders left in $page"
    printf '%s\n' "$left"
  else
    pass
  fi

  # The footer of the rendered page: the version at its left, from .TH.
  footer=$(mandoc -Tascii "$page" | sed 's/.\x08//g' | tail -n 1)
  if [[ $footer != "kavrolin $version "* ]]; then
    fail "the footer names no version $version"
    printf '  %s\n' "$footer"
  else
    pass
  fi

  # The flags of the help text: the words that begin with "-" on the lines
  # after "Flags:", up to the description.
  help_flags=$("$program" --help | sed -n '/^Flags:$/,$p' | sed 1d |
    sed -E 's/^ +//; s/   .*//; s/, /\n/g' | sort)
  [[ -n $help_flags ]] || fail "no flags found in the help text of $program"

  # The flags of the man page: the tags of its OPTIONS section (the lines
  # indented by seven columns in the rendered page, bold overstrikes removed).
  page_flags=$(mandoc -Tascii "$page" | sed 's/.\x08//g' |
    sed -n '/^OPTIONS$/,/^[A-Z]/p' | sed -n 's/^       \(-[^ ].*\)$/\1/p' |
    sed 's/, /\n/g' | sort)

  if [[ $help_flags != "$page_flags" ]]; then
    fail "the man page lists other flags than the help text"
    printf '  help text: %s\n  man page:  %s\n' "${help_flags//$'\n'/ }" \
      "${page_flags//$'\n'/ }"
  else
    pass
  fi

  # The flags of the SYNOPSIS: its words that begin with "-", out of the
  # brackets and bars that group them.
  local synopsis_flags
  synopsis_flags=$(rendered | sed -n '/^SYNOPSIS$/,/^[A-Z]/p' | sed '1d;$d' |
    sed 's/[][|]/ /g' | grep -oE '(^| )-[^ ]+' | sed 's/^ //' | sort)
  if [[ $help_flags != "$synopsis_flags" ]]; then
    fail "the SYNOPSIS names other flags than the help text"
    printf '  help text: %s\n  SYNOPSIS:  %s\n' "${help_flags//$'\n'/ }" \
      "${synopsis_flags//$'\n'/ }"
  else
    pass
  fi
}

# The page rendered as plain text, bold and underlining removed.
rendered() {
  mandoc -Tascii "$page" | sed 's/.\x08//g'
}

# Prints the permission bits of FILE in octal, from the mode that ls shows
# (no stat(1) option works both with GNU's and the BSDs'): mode_of FILE
mode_of() {
  local bits k value=0
  bits=$(ls -ld "$1") || return 1
  bits=${bits:1:9}
  for ((k = 0; k < 9; k++)); do
    [[ ${bits:k:1} == - ]] || value=$((value | 1 << (8 - k)))
  done
  printf '%04o\n' "$value"
}

# The facts the page states beside its flags and statuses: the mode a new
# debug file is created with (less the file-creation mask), and the files
# of FILES, each the file the program reads, relative to the directory it
# runs in.
stated_facts_check() {
  local text mode dir=$tmp/facts mask want got file
  text=$(rendered | tr -s ' \n' '  ')
  if [[ ! $text =~ created\ with\ the\ permissions\ ([0-7]{4}) ]]; then
    fail "the man page states no mode for the debug file"
  else
    mode=${BASH_REMATCH[1]}
    mkdir -p "$dir"
    for mask in 000 022 077; do
      rm -f "$dir/debug"
      (umask "$mask" && cd "$dir" &&
        BASH_COMP_DEBUG_FILE=$dir/debug "$program" __complete --zz=) \
        >/dev/null 2>&1
      want=$(printf '%04o' $((8#$mode & ~8#$mask)))
      got=$(mode_of "$dir/debug") || got="(no debug file)"
      check "the debug file's mode under umask $mask, as the page states" \
        "$want" "$got"
    done
  fi

  # A request that meets an error appends as many lines as the page says.
  local -A numbers=([one]=1 [two]=2 [three]=3)
  if [[ ! $text =~ appends\ ([a-z]+)\ lines?\ describing\ it ]] ||
    [[ -z ${numbers[${BASH_REMATCH[1]}]-} ]]; then
    fail "the man page states no number of lines for the debug file"
  else
    want=${numbers[${BASH_REMATCH[1]}]}
    mkdir -p "$dir"
    rm -f "$dir/debug"
    (cd "$dir" && BASH_COMP_DEBUG_FILE=$dir/debug "$program" __complete --zz=) \
      >/dev/null 2>&1
    got=$(wc -l <"$dir/debug" 2>/dev/null) || got="(no debug file)"
    check "lines that a request with an error appends, as the page states" \
      "$want" "$((got))"
  fi

  # The banner ends where the file ends: no line feed is added.
  mkdir -p "$dir/lf/txt"
  printf 'ab' >"$dir/lf/txt/banner.txt"
  got=$(cd "$dir/lf" && "$program" | tail -c 1 | wc -l)
  if [[ $text == *"It adds no line feed of its own."* ]]; then
    check "the banner of a file without a line feed ends without one" \
      0 "$((got))"
  else
    fail "the man page does not say that the banner gets no line feed"
  fi

  local -a files=()
  while IFS= read -r file; do
    files+=("$file")
  done < <(rendered | sed -n '/^FILES$/,/^[A-Z]/p' |
    sed -n 's/^       \([^ ].*\)$/\1/p')
  if ((${#files[@]} == 0)); then
    fail "the man page names no file in FILES"
  fi
  for file in "${files[@]}"; do
    rm -rf "$dir/run"
    mkdir -p "$dir/run"
    got=$(cd "$dir/run" && "$program" | wc -c)
    check "without $file nothing is printed" 0 "$((got))"
    case $file in
      */*) mkdir -p "$dir/run/${file%/*}" ;;
    esac
    printf 'ab\n' >"$dir/run/$file"
    got=$(cd "$dir/run" && "$program" | wc -c)
    if ((got == 0)); then
      fail "the program prints nothing with $file, the file that FILES names"
    else
      pass
    fi
  done
}

# The runs of the EXIT STATUS check, one a row: a name, a piece of the
# page's text about the run, the directory it starts in ("banner", with a
# txt/banner.txt, or "none"), where its standard output goes, and its
# command, variables first as env takes them. PROGRAM stands for the
# program, ALLOC_FAIL for its copy whose allocations fail, LAST for the
# number of the last allocation of a run with the banner (one of the
# banner's) and DIR for a scratch directory. The status is the one the
# program returns; the check wants the piece under that status.
exit_status_rows=(
  'banner|The banner was printed|banner|/dev/null|PROGRAM'
  'no banner file|or there was none|none|/dev/null|PROGRAM'
  'out of memory in the banner|memory ran out while the banner was read or coloured|banner|/dev/null|KAVROLIN_ALLOC_FAIL_AT=LAST KAVROLIN_ALLOC_FAIL_FROM=1 ALLOC_FAIL'
  'out of memory before the banner|memory ran out before the banner|banner|/dev/null|KAVROLIN_ALLOC_FAIL_AT=1 KAVROLIN_ALLOC_FAIL_FROM=1 ALLOC_FAIL -t'
  '--help|the help text was printed|none|/dev/null|PROGRAM --help'
  'a bad flag|the command line did not parse|none|/dev/null|PROGRAM --nope'
  'a completion request|a completion request was answered|none|/dev/null|PROGRAM __complete -'
  'a completion request without a word|a completion request came without any word|none|/dev/null|PROGRAM __complete'
  'a debug file that cannot be opened|a debug file that cannot be opened is skipped|none|/dev/null|BASH_COMP_DEBUG_FILE=DIR/no/such/file PROGRAM __complete --zz='
)
# The failed writes need a full device, where there is one.
if [[ -w /dev/full ]]; then
  exit_status_rows+=(
    '--help into a full device|a failed write of it is reported on standard error|none|/dev/full|PROGRAM --help'
    'a debug file that is full|a write to the debug file of a completion request failed|none|/dev/null|BASH_COMP_DEBUG_FILE=/dev/full PROGRAM __complete --zz='
  )
fi

# Runs every row of exit_status_rows and checks its status against the
# page's EXIT STATUS section.
exit_status_check() {
  local -A text=()
  local line row status="" name piece start out words word command=()
  local dir=$tmp/status last got seen=" "
  # The section's paragraphs by status: a tag line holds the status and the
  # start of its text, the lines indented further go on with it.
  while IFS= read -r line; do
    if [[ $line =~ ^\ {7}([0-9]+)\ +(.*)$ ]]; then
      status=${BASH_REMATCH[1]}
      text[$status]=${BASH_REMATCH[2]}
    elif [[ -n $status && $line =~ ^\ {8,}(.*)$ ]]; then
      text[$status]+=" ${BASH_REMATCH[1]}"
    else
      status=""
    fi
  done < <(mandoc -Tascii "$page" | sed 's/.\x08//g' |
    sed -n '/^EXIT STATUS$/,/^[A-Z]/p' | sed '1d;$d')
  if ((${#text[@]} == 0)); then
    fail "the man page states no exit status"
    return
  fi

  mkdir -p "$dir/banner/txt" "$dir/none"
  printf 'ab c\n' >"$dir/banner/txt/banner.txt"
  (cd "$dir/banner" && KAVROLIN_ALLOC_COUNT_FILE=$dir/count "$alloc_fail") \
    >/dev/null
  last=$(sed -n 's/^allocations \([0-9][0-9]*\) .*/\1/p' "$dir/count")
  if [[ -z $last ]]; then
    fail "$alloc_fail counted no allocations"
    return
  fi
  for row in "${exit_status_rows[@]}"; do
    IFS='|' read -r name piece start out words <<<"$row"
    command=()
    for word in $words; do
      case $word in
        PROGRAM) word=$program ;;
        ALLOC_FAIL) word=$alloc_fail ;;
        *) word=${word//LAST/$last} word=${word//DIR/$dir} ;;
      esac
      command+=("$word")
    done
    (cd "$dir/$start" && env "${command[@]}") >"$out" 2>/dev/null </dev/null
    got=$?
    seen+="$got "
    if [[ -z ${text[$got]+x} ]]; then
      fail "$name: the program exits with status $got, which the man page does not state"
    elif [[ ${text[$got]} != *"$piece"* ]]; then
      fail "$name: the program exits with status $got, but the man page says \"$piece\" under another status"
      printf '  %s %s\n' "$got" "${text[$got]}"
    else
      pass
    fi
  done

  for status in "${!text[@]}"; do
    [[ $seen == *" $status "* ]] ||
      fail "the man page states the exit status $status, which no run returns"
  done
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
    fail "fish reads other completions from the man page"
    printf '  want:\n%s\n  got:\n%s\n' "$want" "$got"
    sed 's/^/  standard error: /' "$tmp/err"
  else
    pass
  fi
}

if have mandoc "the checks of the page's form and flags"; then
  mandoc_checks
  exit_status_check
  stated_facts_check
fi

generator=
if command -v fish >/dev/null; then
  # shellcheck disable=SC2016 # fish expands the variable
  generator=$(fish --no-config -c 'echo $__fish_data_dir')
  generator=$generator/tools/create_manpage_completions.py
fi
if [[ ! -f $generator ]]; then
  skip "fish's tools (create_manpage_completions.py) are not installed: the completions fish makes of the page"
elif have python3 "the completions fish makes of the page"; then
  generator_check "$generator"
fi

finish
