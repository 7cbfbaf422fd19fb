#!/usr/bin/env bash
# Runs the lines that the README and the man page give for a banner at every
# shell start, each in its own shell's start-up file, and checks what each
# shell then prints:
# - started interactively in a directory that has a txt/banner.txt of its
#   own, with standard output on a terminal, the shell prints exactly the
#   program's output for the banner of the home directory, once, and nothing
#   else on standard output; also when NO_COLOR is set but empty;
# - it prints nothing when NO_COLOR is set and not empty, nor when its
#   standard output is a file;
# - started to run a command (`bash -c`, `zsh -c`, `fish -c`), on a
#   terminal, it prints only what the command prints, also for the command
#   of an ssh login, for which Debian's bash reads ~/.bashrc although it is
#   not interactive;
# - the README and the page show the very lines tested here;
# - the README's two banner examples, run as given, each write a banner of
#   their own that shows the whole gradient (at least a fifth of the visible
#   characters in each third of it, and at most 5% in flat purple), as the
#   sample txt/banner.txt beside the README does; and the banners it names
#   as the ones that do not are as it says: more than half of `figlet hello`
#   is flat purple, and no character of `toilet -f future hello` gets past
#   blue.
# A shell that is missing is skipped with a line naming it, and so are the
# runs on a terminal without python3 (terminal.py makes the terminal), the
# checks of the page without mandoc and the banner examples without figlet
# or toilet; the test then exits with status 77 (skipped) unless another
# check failed.
#
#   shell_start_test.sh PROGRAM README MANPAGE
set -u
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "${BASH_SOURCE[0]%"${BASH_SOURCE[0]##*/}"}./lib.sh"
program=$(absolute "$1")
readme=$(absolute "$2")
page=$(absolute "$3")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The shells run with only these tools (sh for fish's line) and find kavrolin
# only in $tmp/bin: never an installed one.
sh "$here/tools_path.sh" "$tmp/tools" awk bash cat cmp env figlet fish grep \
  mandoc mkdir ln python3 rm sed sh toilet wc zsh || exit 1
export PATH=$tmp/tools
mkdir -p "$tmp/bin" "$tmp/elsewhere/txt" "$tmp/empty"
ln -s "$program" "$tmp/bin/kavrolin"

# The lines, as the README and the man page give them; their shells expand
# what is in them.
# shellcheck disable=SC2016
{
  bash_line='if [[ $- == *i* && -t 1 && -z $NO_COLOR ]]; then (cd ~ && kavrolin); fi'
  zsh_line='if [[ -t 1 && -z $NO_COLOR ]]; then (cd ~ && kavrolin); fi'
  fish_line='status is-interactive && test -t 1 && test -z "$NO_COLOR" && sh -c '"'cd ~ && exec kavrolin'"
}

# The banner of each home directory, and another one where the shells start.
printf '  home\n  \xe2\x96\x88\xe2\x96\x88 banner\n' >"$tmp/banner.txt"
printf 'the banner of another project\n' >"$tmp/elsewhere/txt/banner.txt"
mkdir "$tmp/want"
put_banner() { mkdir -p "$1/txt" && cat "$tmp/banner.txt" >"$1/txt/banner.txt"; }
put_banner "$tmp/want"
(cd "$tmp/want" && "$program") >"$tmp/want.out" || exit 1
(cd "$tmp/elsewhere" && "$program") >"$tmp/elsewhere.out" || exit 1
if cmp -s "$tmp/want.out" "$tmp/elsewhere.out" || [[ ! -s $tmp/want.out ]]; then
  echo "FAIL: the two banners do not tell the directories apart"
  exit 1
fi

terminal=
have python3 "the runs on a terminal" &&
  terminal=$(absolute "$here/terminal.py")

# Runs COMMAND... in the directory with the other banner, with standard
# output on a terminal (WHERE "terminal") or into a file (WHERE "file"), in
# an environment holding only HOME (the directory HOME), PATH and the
# variables given as NAME=VALUE before the command, and checks that its
# standard output is the file WANT: expect NAME HOME WANT WHERE
# [NAME=VALUE...] COMMAND... A run on a terminal without python3 is left out
# (its skip is counted once, above).
expect() {
  local name=$1 home=$2 want=$3 where=$4 on=()
  shift 4
  if [[ $where == terminal ]]; then
    [[ -n $terminal ]] || return
    on=(python3 -B "$terminal")
  fi
  (cd "$tmp/elsewhere" &&
    env -i HOME="$home" PATH="$tmp/bin:$tmp/tools" TERM=dumb \
      XDG_DATA_DIRS="$tmp/empty" "${on[@]}" env "$@") \
    >"$tmp/out" 2>"$tmp/err" </dev/null
  if cmp -s "$want" "$tmp/out"; then
    pass
    return
  fi
  fail "$name"
  if cmp -s "$tmp/out" "$tmp/elsewhere.out"; then
    echo "  it printed the banner of the directory it started in"
  elif cmp -s "$tmp/out" "$tmp/want.out"; then
    echo "  it printed the banner"
  elif [[ -s $tmp/out && $want == "$tmp/want.out" ]] &&
    cmp -s "$tmp/out" <(cat "$want" "$want"); then
    echo "  it printed the banner twice"
  fi
  echo "  standard output: $(wc -c <"$tmp/out") bytes, want $(wc -c <"$want")"
  sed 's/^/  standard error: /' "$tmp/err"
}

# The runs of an interactive shell, COMMAND..., whose start-up file in HOME
# holds the line: the banner on a terminal, also with NO_COLOR empty, and
# nothing with NO_COLOR set or into a file: interactive NAME HOME COMMAND...
interactive() {
  local name=$1 home=$2
  shift 2
  expect "$name" "$home" "$tmp/want.out" terminal "$@"
  expect "$name, NO_COLOR empty" "$home" "$tmp/want.out" terminal \
    NO_COLOR= "$@"
  expect "$name, NO_COLOR=1" "$home" "$tmp/none.out" terminal NO_COLOR=1 "$@"
  expect "$name, into a file" "$home" "$tmp/none.out" file "$@"
}

printf 'hi\n' >"$tmp/hi.out"
: >"$tmp/none.out"

if have bash "the lines for ~/.bashrc"; then
  home=$tmp/bash
  put_banner "$home"
  printf '%s\n' "$bash_line" >"$home/.bashrc"
  # --rcfile names the file that an interactive bash reads anyway, and keeps
  # out the system's /etc/bash.bashrc, which Debian's bash reads first.
  interactive "bash -i" "$home" bash --rcfile "$home/.bashrc" -i -c exit
  # A bash that runs a command reads no ~/.bashrc...
  expect "bash -c" "$home" "$tmp/hi.out" terminal bash -c 'echo hi'
  # ...but Debian's does for the command of an ssh login (it sees
  # SSH_CLIENT, and no bash above it), as for scp and rsync.
  expect "bash -c as ssh runs it" "$home" "$tmp/hi.out" terminal \
    SSH_CLIENT='192.0.2.1 50000 22' SHLVL=0 \
    bash --rcfile "$home/.bashrc" -c 'echo hi'
fi

if have zsh "the lines for ~/.zshrc"; then
  home=$tmp/zsh
  put_banner "$home"
  printf '%s\n' "$zsh_line" >"$home/.zshrc"
  # Only the user's files: the system's zshrc, which comes after the user's
  # .zshenv, is left out.
  printf 'unsetopt global_rcs\n' >"$home/.zshenv"
  interactive "zsh -i" "$home" ZDOTDIR="$home" zsh -i -c exit
  expect "zsh -c" "$home" "$tmp/hi.out" terminal ZDOTDIR="$home" \
    zsh -c 'echo hi'
fi

if have fish "the lines for ~/.config/fish/config.fish"; then
  home=$tmp/fish
  put_banner "$home"
  mkdir -p "$home/.config/fish"
  printf '%s\n' "$fish_line" >"$home/.config/fish/config.fish"
  interactive "fish -i" "$home" fish -i -c exit
  # fish reads config.fish for every fish, also one that runs a command.
  expect "fish -c" "$home" "$tmp/hi.out" terminal fish -c 'echo hi'
fi

# Checks that the text in the file TEXT has each line given, indented or not:
# shows NAME TEXT LINE...
shows() {
  local name=$1 text=$2 line missing=()
  shift 2
  for line in "$@"; do
    sed 's/^ *//' "$text" | grep -Fxq -- "$line" || missing+=("$line")
  done
  if ((${#missing[@]} == 0)); then
    pass
  else
    fail "$name does not show these lines:"
    printf '  %s\n' "${missing[@]}"
  fi
}

shows "the README" "$readme" "$bash_line" "$zsh_line" "$fish_line"
if have mandoc "the lines in the man page"; then
  # The rendered page, bold and underlining overstrikes removed.
  mandoc -Tascii "$page" | sed 's/.\x08//g' >"$tmp/page.txt"
  shows "the man page" "$tmp/page.txt" "$bash_line" "$zsh_line" "$fish_line"
fi

# How the program's output for the banner in the directory DIR spreads over
# the gradient, by its visible characters (neither blanks nor line feeds):
# prints their number, the per cent of them in each third of the gradient
# and in flat purple, and the number of them past blue: spread DIR
spread() {
  (cd "$1" && kavrolin) |
    LC_ALL=C grep -aoE $'\e\\[38;2;[0-9]+;[0-9]+;[0-9]+m[^ \t\e]' |
    LC_ALL=C awk -F'[;m]' '
      {
        # The gradient runs from cyan to blue by green alone, then from
        # blue to purple by red and blue.
        t = $3 == 0 ? (255 - $4) / 510 : 0.5 + $3 / 256
        n++
        if (t < 1 / 3) cyan++; else if (t < 2 / 3) blue++; else purple++
        if ($3 == 128 && $4 == 0 && $5 == 128) flat++
        if ($3 > 0) past++
      }
      END {
        if (n == 0) { print 0, 0, 0, 0, 0, 0; exit }
        printf "%d %d %d %d %d %d\n", n, 100 * cyan / n, 100 * blue / n,
          100 * purple / n, 100 * flat / n, past
      }'
}

# Checks that the banner in DIR shows the whole gradient: whole NAME DIR
whole() {
  local n cyan blue purple flat past
  read -r n cyan blue purple flat past < <(PATH=$tmp/bin:$tmp/tools spread "$2")
  if ((n > 0 && cyan >= 20 && blue >= 20 && purple >= 20 && flat <= 5)); then
    pass
  else
    fail "$1 does not show the whole gradient"
    echo "  $n visible characters: $cyan% cyan, $blue% blue, $purple% purple third, $flat% flat purple"
  fi
}

whole "the sample banner" "${readme%/*}"
if have figlet "the README's banner examples" &&
  have toilet "the README's banner examples"; then
  home=$tmp/advice
  mkdir -p "$home"
  # The example block: from its mkdir to the line that shows both.
  sed -n '/^    mkdir -p ~\/banners\//,/^    (cd ~\/banners\//p' "$readme" |
    sed 's/^    //' >"$tmp/examples.sh"
  (cd "$home" && env -i HOME="$home" PATH="$tmp/bin:$tmp/tools" \
    sh "$tmp/examples.sh") >"$tmp/examples.out" 2>"$tmp/err"
  made=("$home"/banners/*/txt/banner.txt)
  if [[ ! -s $tmp/examples.sh || ! -s $tmp/examples.out ||
    ${#made[@]} -ne 2 ]] || ! [[ -s ${made[0]} && -s ${made[1]} ]] ||
    cmp -s "${made[0]}" "${made[1]}"; then
    fail "the README's banner examples do not write two banners"
    sed 's/^/  /' "$tmp/examples.sh"
    sed 's/^/  standard error: /' "$tmp/err"
  else
    pass
    for banner in "${made[@]}"; do
      dir=${banner%/txt/banner.txt}
      whole "the README's example in ~/banners/${dir##*/}" "$dir"
    done
  fi
  mkdir -p "$tmp/figlet/txt" "$tmp/future/txt"
  figlet hello >"$tmp/figlet/txt/banner.txt"
  toilet -f future hello >"$tmp/future/txt/banner.txt"
  read -r n _ _ _ flat _ < <(PATH=$tmp/bin:$tmp/tools spread "$tmp/figlet")
  if ((n > 0 && flat > 50)); then
    pass
  else
    fail "figlet hello: $flat% of $n visible characters in flat purple, the README says more than half"
  fi
  read -r n _ _ _ _ past < <(PATH=$tmp/bin:$tmp/tools spread "$tmp/future")
  if ((n > 0 && past == 0)); then
    pass
  else
    fail "toilet -f future hello: $past of $n visible characters past blue, the README says none"
  fi
fi

finish
