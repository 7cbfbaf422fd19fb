# bash completion for kavrolin                              -*- shell-script -*-
#
# Load it with `source /path/to/kavrolin.bash`, or install it as
# share/bash-completion/completions/kavrolin where the bash-completion package
# finds it by itself. It needs nothing from that package and works on bash 3.2.
#
# The program answers every completion request itself: the script sends it the
# words typed so far as `kavrolin __completeNoDesc WORD... CURRENT` and shows
# the candidate lines of the answer. The last line of the answer is ":N", a
# sum of directive bits:
#    1  an error: show nothing
#    2  no blank after a sole candidate
#    4  no file-name completion, not even when there is no candidate
#    8  the candidates are file-name extensions to filter file names by
#   16  complete directory names only
#   32  keep the candidates in the given order
# The answer's standard error is meant for people debugging and never shown.
#
# The script keeps no flag list of its own, changes no shell option and no
# global variable (COMP_WORDBREAKS included), and defines only the names that
# begin with _kavrolin.

# Prints the words of the command line up to the cursor, one per line, with
# the current word last. Readline splits words at every character of
# COMP_WORDBREAKS, so bash 4 and later hand "--flag=value" over as the three
# words "--flag", "=" and "value"; pieces that touch each other at "=" or ":"
# are joined again, so that the program sees the words as the shell will pass
# them. The current word is cut at the cursor.
_kavrolin_words() {
  local line=${COMP_LINE:0:COMP_POINT}
  local -a words
  local pos=0 i=0 n=0 rest gap piece joined
  while ((i <= COMP_CWORD)); do
    rest=${line:pos}
    gap=${rest%%[![:space:]]*}
    pos=$((pos + ${#gap}))
    rest=${line:pos}
    if ((i < COMP_CWORD)); then
      piece=${COMP_WORDS[i]}
      if [[ $rest != "$piece"* ]]; then
        # The line does not match the words (a case that readline and bash
        # disagree on): send the words as bash split them.
        printf '%s\n' "${COMP_WORDS[@]:0:COMP_CWORD}" "${COMP_WORDS[COMP_CWORD]}"
        return
      fi
    else
      piece=$rest
    fi
    pos=$((pos + ${#piece}))
    joined=
    if ((n > 0 && ${#gap} == 0)); then
      case ${words[n - 1]} in
        *= | *:) joined=1 ;;
      esac
      case $piece in
        =* | :*) joined=1 ;;
      esac
    fi
    if [[ -n $joined ]]; then
      words[n - 1]=${words[n - 1]}$piece
    else
      words[n]=$piece
      n=$((n + 1))
    fi
    i=$((i + 1))
  done
  printf '%s\n' "${words[@]}"
}

_kavrolin() {
  local -a words candidates
  local word line out directive current program prefix quoted n=0
  local nl=$'\n' tab=$'\t'
  while IFS= read -r word; do
    words[n]=$word
    n=$((n + 1))
  done < <(_kavrolin_words)
  current=${words[n - 1]}
  # After an opening quote, readline takes the text behind the quote for the
  # word, and so does the program; the candidates then go in unescaped.
  quoted=
  case $current in
    [\'\"]*)
      quoted=1
      current=${current:1}
      words[n - 1]=$current
      ;;
  esac
  program=${words[0]}
  # shellcheck disable=SC2088 # the word as typed holds a literal "~"
  case $program in
    "~/"*) program=$HOME/${program#"~/"} ;;
  esac

  # Without the program (run from a checkout, or removed while this shell was
  # open) the answer is empty, an error. Running it anyway would run the
  # shell's command-not-found hook on every TAB, which may be slow or even ask
  # a question.
  out=
  if command -v "$program" >/dev/null 2>&1; then
    out=$("$program" __completeNoDesc "${words[@]:1}" 2>/dev/null)
  fi
  COMPREPLY=()

  # The last line is the directive. An answer without one (an older program,
  # or one that failed) counts as an error.
  directive=${out##*"$nl"}
  directive=${directive#:}
  if [[ ${out##*"$nl"} != :* || -z $directive || $directive == *[!0-9]* ]]; then
    directive=1
  fi
  if ((directive & 1)); then
    _kavrolin_compopt +o default
    return 0
  fi

  n=0
  if [[ $out == *"$nl"* ]]; then
    while IFS= read -r line; do
      line=${line%%"$tab"*}
      case $line in
        "" | "_activeHelp_ "*) continue ;;
      esac
      candidates[n]=$line
      n=$((n + 1))
    done <<<"${out%"$nl"*}"
  fi

  # Readline replaces only the text after the last word break of the current
  # word ($2); the part before it (such as "--flag=") stays on the line, so it
  # is taken off the candidates.
  prefix=
  if [[ $current == *?"$2" ]]; then
    prefix=${current%"$2"}
  fi

  if ((directive & 16)); then
    _kavrolin_files -d "$2"
  elif ((directive & 8)); then
    _kavrolin_files -f "$2" "${candidates[@]}"
  else
    for word in "${candidates[@]}"; do
      if [[ -n $prefix ]]; then
        [[ $word == "$prefix"* ]] || continue
        word=${word#"$prefix"}
      fi
      if [[ -z $quoted ]]; then
        printf -v word '%q' "$word"
      fi
      COMPREPLY[${#COMPREPLY[@]}]=$word
    done
    if ((${#COMPREPLY[@]} > 0)); then
      ((directive & 2)) && _kavrolin_compopt -o nospace
      ((directive & 32)) && _kavrolin_compopt -o nosort
    fi
  fi
  # Without a candidate readline falls back to file names (the completion is
  # registered with -o default) unless the program said not to.
  if ((${#COMPREPLY[@]} == 0 && directive & 28)); then
    _kavrolin_compopt +o default
  fi
  return 0
}

# Fills COMPREPLY with the file names that complete $2: with -d the
# directories only, with -f the directories and the files that end in "."
# and one of the extensions given after $2 (all files when none is given).
_kavrolin_files() {
  local kind=$1 word=$2 name ext
  shift 2
  _kavrolin_compopt -o filenames
  while IFS= read -r name; do
    [[ -n $name ]] || continue
    if [[ $kind == -f && ! -d $name && $# -gt 0 ]]; then
      for ext in "$@"; do
        [[ $name == *."$ext" ]] && break
        ext=
      done
      [[ -n $ext ]] || continue
    fi
    COMPREPLY[${#COMPREPLY[@]}]=$name
  done < <(compgen "$kind" -- "$word")
}

# Runs compopt where the shell has it (bash 4 and later; bash 3.2 has none, and
# bash before 4.4 knows no nosort) and ignores its failures.
_kavrolin_compopt() {
  type compopt &>/dev/null && compopt "$@" 2>/dev/null
  return 0
}

complete -o default -F _kavrolin kavrolin
