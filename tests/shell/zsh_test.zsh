#!/usr/bin/env zsh
# Runs the zsh completion function in an interactive zsh on a pseudo-terminal
# (zsh/zpty) against a program and compares what it offers with a table.
#
#   zsh -f zsh_test.zsh LOAD PROGRAM TABLE
#
# LOAD is the function file to source after compinit, or a directory to put in
# $fpath, from which compinit must pick it up by itself. PROGRAM is run under
# the name kavrolin. TABLE is a file of typed lines (cases.txt), or
# "directives": then PROGRAM is the stand-in answer.sh and the table below
# checks how each directive bit is honoured.
#
# The inner zsh types each line and runs the completion widget through a key
# binding, with the widget's standard error in a file: whatever lands there
# would show on the user's command line. A wrapper around compadd records the
# matches that each call adds (the words that compadd -O reports), the part of
# the word left in front of them (IPREFIX), its options and what it lists:
# its display strings, or else its matches themselves unless they are hidden
# (-n).
zmodload zsh/zpty zsh/zselect || exit 1

load=${1:A}
program=${2:A}
table=$3
[[ $table == directives ]] || table=${table:A}

tmp=$(mktemp -d)
trap 'zpty -d kav 2>/dev/null; rm -rf $tmp' EXIT
# Both zsh, the completion function and the stand-in run only these tools,
# and find kavrolin only in $tmp/bin: never an installed one. The inner zsh
# reads no configuration of the user's.
sh ${0:A:h}/tools_path.sh $tmp/tools cat ln mkdir mv rm zsh || exit 1
# The inner zsh is the one on PATH: one that runs this script from elsewhere
# cannot stand in for it.
if [[ ! -e $tmp/tools/zsh ]]; then
  print -r -- "SKIP: zsh is not on PATH"
  exit 77
fi
export PATH=$tmp/bin:$tmp/tools
mkdir -p $tmp/bin $tmp/work/beta $tmp/home/bin
: >$tmp/work/alpha.txt
: >$tmp/work/alps.log
ln -s $program $tmp/bin/kavrolin
if [[ $table == directives ]]; then
  # For the filters by extension and by directory: a name that ends in an
  # extension without its dot, and a directory whose name reads as a flag.
  mkdir $tmp/work/-dir
  : >$tmp/work/foo.txt
  : >$tmp/work/footxt
else
  # The program typed as a path: ~/bin/kavrolin and ./kavrolin.
  ln -s $program $tmp/home/bin/kavrolin
  ln -s $program $tmp/work/kavrolin
fi
export HOME=$tmp/home ZDOTDIR=$tmp/home KAV_PATH=$PATH
export KAV_WORK=$tmp/work KAV_LOAD=$load KAV_REC=$tmp/rec
export KAVROLIN_TEST_LOG=$tmp/log KAVROLIN_TEST_ANSWER=$tmp/answer
export KAV_NOT_FOUND=$tmp/not_found
unset BASH_COMP_DEBUG_FILE

cat >$tmp/init.zsh <<'EOF'
PS1='> '
# As set for the test, whatever the system's zshenv made of it.
PATH=$KAV_PATH
cd $KAV_WORK
unsetopt beep auto_menu
# compinit finds no _kavrolin but the one under test: the directories of
# $fpath that hold another (an installed one, say) are left out, and zsh's
# own functions stay.
() {
  local dir
  local -a keep
  for dir in $fpath; do
    [[ -e $dir/_kavrolin ]] || keep+=($dir)
  done
  fpath=($keep)
}
if [[ -d $KAV_LOAD ]]; then
  fpath=($KAV_LOAD $fpath)
fi
autoload -Uz compinit && compinit -u -D
[[ -d $KAV_LOAD ]] || source $KAV_LOAD

# Stands in for a command-not-found hook such as a distribution installs, which
# may take its time or ask whether to install a package.
command_not_found_handler() {
  print -r -- $1 >>$KAV_NOT_FOUND
  print -r -- "$1: command not found, but can be installed" >&2
  return 127
}

# Records each call that adds matches: "m:" and a match, "i:" and IPREFIX,
# "o:" and the options before the words, "d:" and a row that the call lists
# (a display string, or a match that is not hidden).
compadd() {
  local arg
  local -a kav_matches kav_options
  for arg in "$@"; do
    [[ $arg == (--|-a) ]] && break
    # Calls that only ask which words match add nothing.
    if [[ $arg == -[[:alpha:]]#[OAD]* ]]; then
      builtin compadd "$@"
      return
    fi
    kav_options+=("$arg")
  done
  builtin compadd -O kav_matches "$@"
  {
    print -r -- "o:${(j: :)${(@qq)kav_options}}"
    print -r -- "i:$IPREFIX"
    print -rl -- "m:"${^kav_matches}
    if (( ${@[(I)-d]} )); then
      print -rl -- "d:"${^${(P)@[${@[(I)-d]}+1]}}
    elif (( ! ${kav_options[(I)-n]} )); then
      print -rl -- "d:"${^kav_matches}
    fi
  } >>$KAV_REC.part
  builtin compadd "$@"
}

# Completes, then records the file that the completion function came from.
kav-test-complete() {
  : >|$KAV_REC.part
  zle complete-word 2>|$KAV_REC.err
  BUFFER=
  print -r -- ${functions_source[_kavrolin]-} >|$KAV_REC.source
  mv $KAV_REC.part $KAV_REC
}
zle -N kav-test-complete
bindkey '^Xt' kav-test-complete
: >|$KAV_REC
EOF

zpty kav zsh -f -i
zpty -w kav "source ${(q)tmp}/init.zsh"

# Waits for the file $KAV_REC, reading what the inner zsh writes to its
# terminal meanwhile, for ten seconds at most.
wait_for_record() {
  local junk tries=0
  while [[ ! -e $KAV_REC ]]; do
    while zpty -rt kav junk 2>/dev/null; do :; done
    (( ++tries > 1000 )) && return 1
    zselect -t 1
  done
  return 0
}

passed=0
failed=0

# Compares one result: check NAME WANT GOT.
check() {
  if [[ $2 == "$3" ]]; then
    (( ++passed ))
  else
    (( ++failed ))
    print -r -- "FAIL: $1"
    print -r -- "  want: [$2]"
    print -r -- "  got:  [$3]"
  fi
}

# Types LINE and completes it. Sets `offered` to the matches (sorted and
# unique, or in their order for an unsorted group, then the word unsorted),
# followed by the word nospace where no suffix follows a match, and
# `displayed` to the rows listed, joined by ";". Each match is given as the word it
# makes, with the part of the word that completion left in front of it, and
# a "/" after a directory.
complete_line() {
  local line=$1 item prefix match
  local -a record matches
  wait_for_record || { offered="(the inner zsh did not start)"; return }
  rm -f $KAV_REC
  zpty -n -w kav "$line"$'\C-xt'
  if ! wait_for_record; then
    offered="(no completion within ten seconds)"
    return
  fi
  if [[ -s $KAV_REC.err ]]; then
    offered="(standard error: $(<$KAV_REC.err))"
    return
  fi
  record=("${(@f)$(<$KAV_REC)}")
  # The "i:" line of a call comes before its matches.
  for item in $record; do
    case $item in
      i:*) prefix=${item#i:} ;;
      m:*)
        match=${item#m:}
        [[ -d $tmp/work/$match ]] && match+=/
        matches+=("$prefix$match")
        ;;
    esac
  done
  displayed=${(j:;:)${${(M)record:#d:*}#d:}}
  if [[ ${(M)record:#o:*} == *"'-V' 'kavrolin'"* ]]; then
    offered="${(j: :)matches} unsorted"
  else
    offered=${(j: :)${(uo)matches}}
  fi
  [[ ${(M)record:#o:*} == *"'-S' ''"* ]] && offered+=" nospace"
}

run_table() {
  local typed want
  while IFS='|' read -r typed want; do
    [[ -z $typed || $typed == '#'* ]] && continue
    complete_line "$typed"
    check "'$typed'" "${(j: :)${(o)=want}}" "$offered"
  done <$table
  # The forms of a flag share a row, the descriptions show next to them,
  # padded to one width.
  complete_line 'kavrolin -'
  check "rows for 'kavrolin -'" \
    "-h, --help    -- help for kavrolin;-t, --toggle  -- Help message for toggle" \
    "$displayed"
  complete_line 'kavrolin --'
  check "rows for 'kavrolin --'" \
    "--help    -- help for kavrolin;--toggle  -- Help message for toggle" \
    "$displayed"
}

# Each row: the answer, the typed line, what zsh offers (with the word nospace
# after it where no blank may follow, and unsorted where the order is kept),
# and the arguments sent.
directive_rows=(
  '--toggle=true\tTurn it on\n:4|kavrolin --toggle=tr|--toggle=true|[__complete][--toggle=tr]'
  '--two\n:6|kavrolin --tw|--two nospace|[__complete][--tw]'
  '--two\n:4|kavrolin --tw|--two|[__complete][--tw]'
  'b\na\nc\n:36|kavrolin |b a c unsorted|[__complete][]'
  'b\na\nc\n:4|kavrolin |a b c|[__complete][]'
  'alpha.txt\n:1|kavrolin al||[__complete][al]'
  'log\n:8|kavrolin |-dir/ alps.log beta/|[__complete][]'
  'log\ntxt\n:8|kavrolin |-dir/ alpha.txt alps.log beta/ foo.txt|[__complete][]'
  'txt\n:8|kavrolin foo|foo.txt|[__complete][foo]'
  'log\n:8|kavrolin -|-dir/|[__complete][-]'
  ':8|kavrolin |-dir/ alpha.txt alps.log beta/ foo.txt footxt|[__complete][]'
  ':16|kavrolin |-dir/ beta/|[__complete][]'
  ':16|kavrolin -d|-dir/|[__complete][-d]'
  ':0|kavrolin al|alpha.txt alps.log|[__complete][al]'
  ':0|kavrolin --toggle=al|--toggle=alpha.txt --toggle=alps.log|[__complete][--toggle=al]'
  '\n:0|kavrolin al|alpha.txt alps.log|[__complete][al]'
  '\n:8|kavrolin |-dir/ alpha.txt alps.log beta/ foo.txt footxt|[__complete][]'
  'log\n:8|kavrolin --out=|--out=-dir/ --out=alps.log --out=beta/|[__complete][--out=]'
  ':16|kavrolin --dir=|--dir=-dir/ --dir=beta/|[__complete][--dir=]'
  '_activeHelp_ a hint\n:4|kavrolin -||[__complete][-]'
  'a line without a directive\n|kavrolin al||[__complete][al]'
  '|kavrolin al||[__complete][al]'
  # A directive line that is no number is no directive.
  'alpha.txt\n:|kavrolin al||[__complete][al]'
  'alpha.txt\n:1x|kavrolin al||[__complete][al]'
  'alpha.txt\n:-4|kavrolin al||[__complete][al]'
  # No blank and no order kept where there is no candidate: the file names
  # offered instead are sorted and get their blank.
  ':34|kavrolin al|alpha.txt alps.log|[__complete][al]'
  # The word as the shell would pass it: without its quoting.
  ':4|kavrolin x\ y\$z||[__complete][x y$z]'
)

run_directives() {
  local row answer typed want sent
  for row in $directive_rows; do
    IFS='|' read -r answer typed want sent <<<$row
    print -rn -- $answer >|$KAVROLIN_TEST_ANSWER
    : >|$KAVROLIN_TEST_LOG
    complete_line "$typed"
    check "'$typed' answered with '$answer'" "$want" "$offered"
    check "'$typed' sends" "$sent" "$(<$KAVROLIN_TEST_LOG)"
  done
  # Descriptions show where there are any; candidates with the same
  # description share a row, which names those that match the word typed.
  # The rows are recorded in the order they are added: an unsorted group
  # lists them so.
  local -a rows=(
    '--two\tThe second\n--three\n:4|kavrolin --t|--two    -- The second;--three'
    '--two\tSecond\n-w\tSecond\n--three\n:4|kavrolin -|-w, --two  -- Second;--three'
    '--two\tSecond\n-w\tSecond\n:4|kavrolin --|--two  -- Second'
    '--b\tB\n--a\tA\n-b\tB\n:36|kavrolin -|-b, --b  -- B;--a      -- A'
    'a\tsame\nb\tsame\nc\n:4|kavrolin |a, b  -- same;c'
    # A row none of whose forms matches is left out.
    '--two\tSecond\n-w\tWide\n:4|kavrolin --|--two  -- Second'
  )
  for row in $rows; do
    IFS='|' read -r answer typed want <<<$row
    print -rn -- $answer >|$KAVROLIN_TEST_ANSWER
    complete_line "$typed"
    check "rows of '$typed' answered with '$answer'" "$want" "$displayed"
  done
}

# Completes with the program removed while the shell is open. Nothing may be
# offered or shown, and the hook may not run.
run_missing() {
  local typed
  rm $tmp/bin/kavrolin
  : >|$KAV_NOT_FOUND
  for typed in 'kavrolin -' 'kavrolin al' 'kavrolin --toggle='; do
    complete_line "$typed"
    check "'$typed' without the program" "" "$offered"
  done
  check "command-not-found hook runs" "" "$(<$KAV_NOT_FOUND)"
}

# Checks that the completion function came from LOAD, not from elsewhere
# (such as an installed _kavrolin): else the results say nothing of it.
check_source() {
  local want=$load
  [[ -d $load ]] && want=$load/_kavrolin
  check "the completion function's file" $want "$(<$KAV_REC.source)"
}

if [[ $table == directives ]]; then
  run_directives
  check_source
else
  run_table
  check_source
  run_missing
fi

print -r -- "$passed passed, $failed failed"
(( failed == 0 ))
