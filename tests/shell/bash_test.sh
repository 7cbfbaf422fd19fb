#!/usr/bin/env bash
# Runs the bash completion script in bash against a program and compares what
# bash would offer with a table.
#
#   bash_test.sh LOAD PROGRAM TABLE
#
# LOAD is the script to source, or a data directory in which the
# bash-completion package's loader must find it by itself (as an installed
# share/ directory). PROGRAM is run under the name kavrolin. TABLE is a file of
# typed lines (cases.txt), or "directives": then PROGRAM is the stand-in
# answer.sh and the table below checks how each directive bit is honoured.
#
# bash fills the completion variables and calls the function only at a
# terminal, so this script plays readline's part: it splits the typed line the
# way bash does, calls the function, and turns COMPREPLY and the options set
# with compopt into the list readline would show (falling back to file names
# when the reply is empty, the completion is registered with -o default and
# has not turned that off). A second pass plays bash 3.2, which has no compopt
# and does not split words at "=".
set -u
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "${BASH_SOURCE[0]%"${BASH_SOURCE[0]##*/}"}./lib.sh"
load=$(absolute "$1")
program=$(absolute "$2")
table=$3
[[ $table == directives ]] || table=$(absolute "$table")
loader=/usr/share/bash-completion/bash_completion
if [[ -d $load && ! -f $loader ]]; then
  skip "the bash-completion package's loader $loader is not installed"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The test, the completion function and the stand-in run only these tools,
# and find kavrolin only in $tmp/bin: never an installed one.
sh "$here/tools_path.sh" "$tmp/tools" cat ln mkdir rm sed sort tr || exit 1
export PATH="$tmp/bin:$tmp/tools"
mkdir "$tmp/bin" "$tmp/work" "$tmp/work/beta" "$tmp/home" "$tmp/home/bin"
: >"$tmp/work/alpha.txt"
: >"$tmp/work/alps.log"
ln -s "$program" "$tmp/bin/kavrolin"
export HOME=$tmp/home
if [[ $table == directives ]]; then
  # For the filters by extension and by directory: a name that ends in an
  # extension without its dot, and a directory whose name reads as a flag.
  mkdir "$tmp/work/-dir"
  : >"$tmp/work/foo.txt"
  : >"$tmp/work/footxt"
else
  # The program typed as a path: ~/bin/kavrolin and ./kavrolin.
  ln -s "$program" "$tmp/home/bin/kavrolin"
  ln -s "$program" "$tmp/work/kavrolin"
fi
export KAVROLIN_TEST_LOG="$tmp/log" KAVROLIN_TEST_ANSWER="$tmp/answer"
unset BASH_COMP_DEBUG_FILE
cd "$tmp/work" || exit 1

if [[ -d $load ]]; then
  # The loader reads no file of the system's or the user's besides itself
  # (/etc/bash_completion.d, ~/.bash_completion), and looks for
  # completions/NAME under the user's directory (here an empty one), under
  # each directory of XDG_DATA_DIRS and last under its own directory, where
  # an installed kavrolin's script may be: the check below tells which file
  # it took.
  want_file=$load/bash-completion/completions/kavrolin
  # shellcheck source=/dev/null # the system's, outside the tree
  BASH_COMPLETION_COMPAT_DIR=$tmp/none BASH_COMPLETION_USER_FILE=$tmp/none \
    source "$loader"
  XDG_DATA_DIRS=$load BASH_COMPLETION_USER_DIR=$tmp/none \
    __load_completion kavrolin
else
  want_file=$load
  # shellcheck source=/dev/null # the script under test, named at run time
  source "$load"
fi
if ! registered=$(complete -p kavrolin 2>/dev/null); then
  fail "loading $load registered no completion for kavrolin"
  exit 1
fi
# The file that defined the function registered for kavrolin ("declare -F"
# prints the name, the line and the file under extdebug).
function_file() {
  local name line file
  [[ $registered =~ -F\ ([^ ]+) ]] || return
  shopt -s extdebug
  read -r name line file <<<"$(declare -F "${BASH_REMATCH[1]}")"
  shopt -u extdebug
  printf '%s\n' "$file"
}
if [[ $(function_file) != "$want_file" ]]; then
  fail "the completion comes from [$(function_file)], not from $want_file"
  exit 1
fi

bash32=

# Records the options the completion function sets; readline acts on them.
compopt() {
  options="$options $*"
}

# Prints the file names readline offers for WORD, directories with a "/".
files_for() {
  local name
  compgen -f -- "$1" | while IFS= read -r name; do
    [[ -d $name ]] && name+=/
    printf '%s\n' "$name"
  done
}

# Splits LINE into COMP_WORDS as bash does (bash 3.2: at blanks only; later:
# also around runs of "=" and ":"), fills the other completion variables,
# calls the completion function and sets `offered` to the sorted (or, with
# nosort, ordered) list of the words that readline would let the current word
# become, and `options` to the options set. Readline shows and replaces only
# the text after the last "=" or ":" of the word and after an opening quote;
# `offered` has each shown text with the part of the word before it, so that
# the words compare with what zsh and fish offer.
#
# A "^" in LINE marks the cursor, where it is not at the end: the text after
# it is on the line too (COMP_LINE, COMP_WORDS), but the word under the
# cursor is the one the "^" is in or ends, and readline completes the text
# before the "^".
complete_line() {
  local line=${1/^/} upto=${1%%^*} word="" c i current before cword=-1
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    ((i == ${#upto})) && cword=${#COMP_WORDS[@]}
    c=${line:i:1}
    if [[ $c == " " ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=
    elif [[ -z $bash32 && ($c == "=" || $c == ":") ]]; then
      if [[ -n $word && $word != *[!=:]* ]]; then
        word+=$c
      else
        [[ -n $word ]] && COMP_WORDS+=("$word")
        word=$c
      fi
    else
      if [[ -z $bash32 && -n $word && $word != *[!=:]* ]]; then
        COMP_WORDS+=("$word")
        word=
      fi
      word+=$c
    fi
  done
  COMP_WORDS+=("$word")
  ((cword >= 0)) || cword=$((${#COMP_WORDS[@]} - 1))
  COMP_CWORD=$cword
  COMP_LINE=$line
  COMP_POINT=${#upto}
  current=${upto##*[ =:]}
  current=${current#[\"\']}
  before=${upto##* }
  before=${before#[\"\']}
  before=${before%"$current"}
  options=
  COMPREPLY=()
  _kavrolin kavrolin "$current" "${COMP_WORDS[COMP_CWORD - 1]}" 2>"$tmp/stderr"
  if [[ -s $tmp/stderr ]]; then
    offered="(standard error: $(cat "$tmp/stderr"))"
    return
  fi
  local -a shown=("${COMPREPLY[@]}")
  if ((${#shown[@]} == 0)) && [[ $registered == *"-o default"* &&
    $options != *"+o default"* ]]; then
    mapfile -t shown < <(files_for "$current")
  elif [[ $options == *"-o filenames"* ]]; then
    for i in "${!shown[@]}"; do
      [[ -d ${shown[i]} ]] && shown[i]+=/
    done
  fi
  for i in "${!shown[@]}"; do
    shown[i]=$before${shown[i]}
  done
  if [[ $options == *"-o nosort"* ]]; then
    offered="${shown[*]}"
  else
    offered=$(printf '%s\n' "${shown[@]}" | LC_ALL=C sort | tr '\n' ' ')
    offered=${offered% }
  fi
}

# Prints the words that the file-name fallback offers for the last word of
# LINE, one per line.
words_for_files() {
  local word=${1##* } name
  files_for "${word##*[=:]}" | while IFS= read -r name; do
    printf '%s\n' "${word%"${word##*[=:]}"}$name"
  done
}

# Prints the words of WORDS (separated by blanks or lines) sorted, on one
# line.
sorted() {
  local -a words
  read -r -d '' -a words <<<"$1"
  printf '%s\n' "${words[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

run_table() {
  local typed want
  while IFS='|' read -r typed want; do
    [[ -z $typed || $typed == "#"* ]] && continue
    complete_line "$typed"
    # bash 3.2 cannot turn the file-name fallback off, so where the program
    # forbids it (an empty list here) bash 3.2 shows file names.
    if [[ -n $bash32 && -z $want ]]; then
      want=$(words_for_files "$typed")
    fi
    check "${bash32:+bash 3.2: }'$typed'" "$(sorted "$want")" "$offered"
  done <"$table"
}

# Each row: the answer, the typed line, what readline shows (with the word
# nospace after it where a blank must not follow), and the arguments sent.
directive_rows=(
  '--toggle=true\tTurn it on\n:4|kavrolin --toggle=tr|--toggle=true|[__completeNoDesc][--toggle=tr]'
  '-t=1\n:4|kavrolin -t=1 -t=|-t=1|[__completeNoDesc][-t=1][-t=]'
  'x:y\n:4|kavrolin a:b x:|x:y|[__completeNoDesc][a:b][x:]'
  '--two\n:6|kavrolin --tw|--two nospace|[__completeNoDesc][--tw]'
  '--two\n:4|kavrolin --tw|--two|[__completeNoDesc][--tw]'
  'b\na\nc\n:36|kavrolin |b a c|[__completeNoDesc][]'
  'b\na\nc\n:4|kavrolin |a b c|[__completeNoDesc][]'
  'alpha.txt\n:1|kavrolin al||[__completeNoDesc][al]'
  'log\n:8|kavrolin |-dir/ alps.log beta/|[__completeNoDesc][]'
  'txt\nlog\n:8|kavrolin |-dir/ alpha.txt alps.log beta/ foo.txt|[__completeNoDesc][]'
  'txt\n:8|kavrolin foo|foo.txt|[__completeNoDesc][foo]'
  'log\n:8|kavrolin -|-dir/|[__completeNoDesc][-]'
  ':8|kavrolin |-dir/ alpha.txt alps.log beta/ foo.txt footxt|[__completeNoDesc][]'
  ':16|kavrolin |-dir/ beta/|[__completeNoDesc][]'
  ':16|kavrolin -d|-dir/|[__completeNoDesc][-d]'
  ':0|kavrolin al|alpha.txt alps.log|[__completeNoDesc][al]'
  ':0|kavrolin --toggle=al|--toggle=alpha.txt --toggle=alps.log|[__completeNoDesc][--toggle=al]'
  '\n:0|kavrolin al|alpha.txt alps.log|[__completeNoDesc][al]'
  '\n:8|kavrolin |-dir/ alpha.txt alps.log beta/ foo.txt footxt|[__completeNoDesc][]'
  'log\n:8|kavrolin --out=|--out=-dir/ --out=alps.log --out=beta/|[__completeNoDesc][--out=]'
  ':16|kavrolin --dir=|--dir=-dir/ --dir=beta/|[__completeNoDesc][--dir=]'
  'zip\n:8|kavrolin al||[__completeNoDesc][al]'
  ':16|kavrolin al||[__completeNoDesc][al]'
  '_activeHelp_ a hint\n:4|kavrolin -||[__completeNoDesc][-]'
  'a line without a directive\n|kavrolin al||[__completeNoDesc][al]'
  '|kavrolin al||[__completeNoDesc][al]'
  # A directive line that is no number is no directive.
  'alpha.txt\n:|kavrolin al||[__completeNoDesc][al]'
  'alpha.txt\n:1x|kavrolin al||[__completeNoDesc][al]'
  'alpha.txt\n:-4|kavrolin al||[__completeNoDesc][al]'
  # No blank and no order kept where there is no candidate: the file names
  # offered instead are sorted and get their blank.
  ':34|kavrolin al|alpha.txt alps.log|[__completeNoDesc][al]'
  # A candidate that does not begin with the text left on the line before
  # the replaced part is no completion of it.
  '--other=true\n--toggle=true\n:4|kavrolin --toggle=t|--toggle=true|[__completeNoDesc][--toggle=t]'
  '--other=true\n:4|kavrolin --toggle=t||[__completeNoDesc][--toggle=t]'
  # Candidates go in quoted as the shell reads them, unless the word
  # opens a quote of its own.
  'a b*c\n:4|kavrolin a|a\ b\*c|[__completeNoDesc][a]'
  'a b*c\n:4|kavrolin "a|a b*c|[__completeNoDesc][a]'
  # The cursor before the end of the line: only the text before it is sent.
  '--toggle\n:4|kavrolin --tog^ alpha.txt|--toggle|[__completeNoDesc][--tog]'
  '--toggle\n:4|kavrolin --tog^gle -t|--toggle|[__completeNoDesc][--tog]'
  ':4|kavrolin -t ^ al||[__completeNoDesc][-t][]'
)

run_directives() {
  local row answer typed want sent got
  for row in "${directive_rows[@]}"; do
    IFS='|' read -r answer typed want sent <<<"$row"
    printf '%s' "$answer" >"$KAVROLIN_TEST_ANSWER"
    : >"$KAVROLIN_TEST_LOG"
    complete_line "$typed"
    got=$offered
    [[ $options == *"-o nospace"* ]] && got+=" nospace"
    check "'$typed' answered with '$answer'" "$want" "$got"
    check "'$typed' sends" "$sent" "$(cat "$KAVROLIN_TEST_LOG")"
  done
  # A line that does not hold the words as bash split them: the words are
  # sent as bash split them.
  printf ':4' >"$KAVROLIN_TEST_ANSWER"
  : >"$KAVROLIN_TEST_LOG"
  (
    COMP_WORDS=(kavrolin x -t -) COMP_CWORD=3
    COMP_LINE='kavrolin y -t -' COMP_POINT=${#COMP_LINE}
    _kavrolin kavrolin - -t
  )
  check "words that the line does not hold are sent" \
    "[__completeNoDesc][x][-t][-]" "$(cat "$KAVROLIN_TEST_LOG")"
}

# Stands in for a command-not-found hook such as a distribution installs, which
# may take its time or ask whether to install a package.
command_not_found_handle() {
  echo "$1" >>"$tmp/not_found"
  echo "$1: command not found, but can be installed" >&2
  return 127
}

# Completes with the program gone from PATH: removed while the shell was open
# (its path still hashed), then not found at all. Nothing may be offered (bash
# 3.2 falls back to file names) or shown, and the hook may not run.
run_missing() {
  local typed want state
  hash kavrolin
  rm "$tmp/bin/kavrolin"
  : >"$tmp/not_found"
  for state in hashed gone; do
    [[ $state == gone ]] && hash -r
    for typed in 'kavrolin -' 'kavrolin al' 'kavrolin --toggle='; do
      complete_line "$typed"
      want=
      [[ -n $bash32 ]] && want=$(words_for_files "$typed")
      check "${bash32:+bash 3.2: }'$typed' without the program ($state)" \
        "$(sorted "$want")" "$offered"
    done
  done
  check "${bash32:+bash 3.2: }command-not-found hook runs" "" \
    "$(cat "$tmp/not_found")"
  ln -s "$program" "$tmp/bin/kavrolin"
}

if [[ $table == directives ]]; then
  run_directives
else
  run_table
  run_missing
  # bash 3.2: no compopt, and COMP_WORDS split at blanks only.
  unset -f compopt
  enable -n compopt
  bash32=1
  run_table
  run_missing
fi

finish
