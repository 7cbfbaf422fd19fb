#!/usr/bin/env bash
# Installs the build with cmake --install, as the user running the test, into
# ~/.local of a home directory of its own, and checks that exactly the
# program, its man page, the three completion scripts, the sample banner, the
# short README and the list of the installed files land there, with the
# modes every user can read (the program 755, each other file 644, each
# directory as the prefix's); has each shell load its script from there by
# its own search (bash: the bash-completion loader and plain sourcing; zsh:
# compinit over $fpath; fish: XDG_DATA_DIRS) and complete the lines of
# cases.txt with the installed program; has man find the page, which must
# name the installed scripts by their paths there; runs the README's steps
# on it: its PATH lines for zsh and fish (and Debian's ~/.profile for bash
# logins) must find the installed program, its first-print step must print
# the sample banner, and its uninstall must leave no file.
#
# Then two installs from one build tree to two prefixes, as when root
# installs to /usr/local and a user then to ~/.local: each must work, and
# after both, each is removed by the README's uninstall line for its prefix,
# leaving no file there. Run as root, the second install is another user's
# (nobody's, through setpriv), from a build tree of that user's, configured
# from a copy of the sources that that user can read (the checkout itself
# may lie where nobody can read it, under a home directory of mode 700);
# otherwise what the first install wrote is made unwritable first.
#
# A check whose tool (zsh, fish, man, setpriv) is missing is skipped with a
# line "SKIP: ..." naming it, and the test then exits with status 77
# (skipped) unless another check failed.
#
#   install_test.sh BUILD_DIR TEST_DIR
set -u
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "${BASH_SOURCE[0]%"${BASH_SOURCE[0]##*/}"}./lib.sh"
build=$1
here=$2
source=$(cd "$here/../.." && pwd)
readme=$source/README.md
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
home=$tmp/home
prefix=$home/.local
mkdir "$home"
# The PATH this test was started with, for configuring a build tree (cmake
# runs the compiler, which runs the assembler and linker).
build_path=$PATH
# This test and the ones it runs see only these tools (those of the shell
# tests, cmake, and man with what it runs to format a page), so that the
# program they run is the one under $prefix, never an installed kavrolin.
sh "$here/tools_path.sh" "$tmp/tools" bash cat chmod chown cmake cmp col cp \
  env od find readelf fish grep id ln ls locale man mkdir mktemp mv nroff preconv realpath \
  rm sed setpriv sh sort stat tar tbl touch tr uname xargs zsh || exit 1
export PATH=$tmp/tools

# The one indented line of the README's section SECTION that matches the
# extended regular expression PATTERN, without its indentation:
# readme_line SECTION PATTERN
readme_line() {
  local line
  line=$(sed -n "/^## $1\$/,/^## /{s/^    *//p;}" "$readme" | grep -E -- "$2")
  if [[ -z $line || $line == *$'\n'* ]]; then
    echo "not one line of the README's $1 section matches $2: [$line]" >&2
    return 1
  fi
  printf '%s\n' "$line"
}

# Runs the README's LINE in sh as the user COMMAND... runs as, with HOME
# set to HOME_DIR and without sudo: as_user HOME_DIR LINE COMMAND...
as_user() {
  local home_dir=$1 line=$2
  shift 2
  line=${line#sudo }
  (cd "$home_dir" && "$@" env HOME="$home_dir" sh -c "$line")
}

if ! cmake --install "$build" --prefix "$prefix" >"$tmp/out" 2>&1; then
  echo "FAIL: cmake --install"
  cat "$tmp/out"
  echo "0 passed, 1 failed"
  exit 1
fi

files_are() {
  local want got
  want=$(printf '%s\n' "$@" | sort)
  got=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
  [[ $got == "$want" ]] || { printf 'want:\n%s\ngot:\n%s\n' "$want" "$got"; return 1; }
}
installed=(bin/kavrolin share/man/man1/kavrolin.1
  share/bash-completion/completions/kavrolin
  share/zsh/site-functions/_kavrolin
  share/fish/vendor_completions.d/kavrolin.fish
  share/doc/kavrolin/README share/doc/kavrolin/examples/banner.txt
  share/doc/kavrolin/install_manifest.txt)
run "installed files" files_are "${installed[@]}"

# The files and directories under ROOT, as ls -ld shows them, whose mode
# is not the program's 755, every other file's 644 or, for a directory,
# ROOT's own: modes_wrong ROOT
modes_wrong() {
  local root=$1 dir_mode
  # GNU stat, then BSD's.
  dir_mode=$(stat -c %a "$root" 2>/dev/null || stat -f %Lp "$root")
  (cd "$root" && find . -type d ! -perm "$dir_mode" -exec ls -ld {} + &&
    find . -type f -path ./bin/kavrolin ! -perm 755 -exec ls -ld {} + &&
    find . -type f ! -path ./bin/kavrolin ! -perm 644 -exec ls -ld {} +)
}
check "installed with a mode other than 755 (the program), 644 (other files) \
or the prefix's (directories)" "" "$(modes_wrong "$prefix")"

# The manifest under the prefix lists the files under it, itself included.
manifest_lists() {
  local want got
  want=$(find "$1" ! -type d | sort)
  got=$(sort "$1/share/doc/kavrolin/install_manifest.txt")
  [[ -n $want && $got == "$want" ]] ||
    { printf 'installed:\n%s\nlisted:\n%s\n' "$want" "$got"; return 1; }
}
run "the manifest under the prefix lists what the install wrote" \
  manifest_lists "$prefix"
check "the build tree's manifest lists what the install wrote" \
  "$(find "$prefix" ! -type d | sort)" \
  "$(sort "$build/install_manifest.txt")"

program=$prefix/bin/kavrolin
cases=$here/cases.txt
# cmake --install strips the program, as the packages do.
if [[ $(uname -s) == Linux ]] && have readelf "the symbols of the installed program"; then
  check "the installed program's symbol table" "" \
    "$(readelf -SW "$program" | grep -o '\.symtab')"
fi
loader=/usr/share/bash-completion/bash_completion
if [[ -f $loader ]]; then
  run "bash, through the bash-completion loader" \
    bash "$here/bash_test.sh" "$prefix/share" "$program" "$cases"
else
  skip "bash-completion's loader $loader is not installed: bash completion through it"
fi
run "bash, sourced" bash "$here/bash_test.sh" \
  "$prefix/share/bash-completion/completions/kavrolin" "$program" "$cases"
have zsh "zsh completion" && run "zsh, through compinit" zsh -f \
  "$here/zsh_test.zsh" "$prefix/share/zsh/site-functions" "$program" "$cases"
have fish "fish completion" && run "fish, through XDG_DATA_DIRS" \
  fish "$here/fish_test.fish" "$prefix/share" "$program" "$cases"

# The page as man shows it, in a UTF-8 locale as most users read it.
show_page() {
  LC_ALL=C.UTF-8 MANPAGER=cat MANWIDTH=80 man -M "$prefix/share/man" kavrolin \
    >"$tmp/page"
}
man_finds_page() {
  show_page || return 1
  grep -Fq "kavrolin - print a text banner in a colour gradient" "$tmp/page" ||
    { cat "$tmp/page"; return 1; }
}
# The absolute paths that the page names, one a line.
page_paths() {
  grep -oE '(^|[ (=])/[^ ),]+' "$tmp/page" | sed -E 's/^[ (=]//; s/[.:;]$//' |
    sort -u
}
page_names_installed_paths() {
  show_page || return 1
  local path bad=0 scripts want
  for path in $(page_paths); do
    [[ $path == "$prefix"/* && -e $path ]] ||
      { echo "not installed: $path"; bad=1; }
  done
  scripts=$(for path in $(page_paths); do [[ -f $path ]] && echo "$path"; done)
  want=$(printf '%s\n' "$prefix/share/bash-completion/completions/kavrolin" \
    "$prefix/share/doc/kavrolin/examples/banner.txt" \
    "$prefix/share/fish/vendor_completions.d/kavrolin.fish" \
    "$prefix/share/zsh/site-functions/_kavrolin")
  [[ $scripts == "$want" ]] ||
    { printf 'files named:\n%s\nwant:\n%s\n' "$scripts" "$want"; bad=1; }
  ((bad == 0))
}
if have man "the man page under the prefix"; then
  run "man kavrolin" man_finds_page
  run "the page names the paths under the prefix" page_names_installed_paths
fi

# The README's PATH lines for ~/.local/bin, each in its shell's start-up
# file of the test's home, and Debian's ~/.profile for a bash login: the
# shell's kavrolin must be the one installed there. The shells read their
# system-wide start-up files too, which may set PATH anew.
shell_finds() {
  local got
  got=$(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DATA_DIRS -u ZDOTDIR \
    -u ENV -u BASH_ENV HOME="$home" "$@" </dev/null 2>"$tmp/shell_err")
  [[ $got == "$program" ]] ||
    { printf 'found: [%s]\n' "$got"; cat "$tmp/shell_err"; return 1; }
}
# shellcheck disable=SC2016 # the shells expand their own lines
if have zsh "the README's PATH line for zsh" &&
  zsh_line=$(readme_line Install '^path=\(~/\.local/bin'); then
  printf '%s\n' "$zsh_line" >"$home/.zshrc"
  run "zsh finds ~/.local/bin/kavrolin by the README's line in ~/.zshrc" \
    shell_finds zsh -i -c 'whence -p kavrolin'
  rm "$home/.zshrc"
else
  [[ -z ${zsh_line+set} ]] || fail "the README's PATH line for zsh"
fi
# shellcheck disable=SC2016
if have fish "the README's PATH line for fish" &&
  fish_line=$(readme_line Install '^fish_add_path .*~/\.local/bin'); then
  mkdir -p "$home/.config/fish"
  printf '%s\n' "$fish_line" >"$home/.config/fish/config.fish"
  run "fish finds ~/.local/bin/kavrolin by the README's line in config.fish" \
    shell_finds fish -l -c 'command -s kavrolin'
  rm -r "$home/.config"
else
  [[ -z ${fish_line+set} ]] || fail "the README's PATH line for fish"
fi
if [[ -f /etc/skel/.profile ]]; then
  cp /etc/skel/.profile "$home/.profile"
  run "a bash login finds ~/.local/bin/kavrolin by Debian's ~/.profile" \
    shell_finds bash -l -c 'command -v kavrolin'
  rm "$home/.profile"
else
  skip "no /etc/skel/.profile (Debian's): a bash login's PATH"
fi

# The README's first print: copy the installed sample banner to ~/txt and
# run kavrolin from home. Its line names the .deb's sample, under /usr.
first_print() {
  local copy
  copy=$(readme_line Install \
    '^mkdir -p ~/txt && cp /usr/share/doc/kavrolin/examples/banner\.txt ~/txt/$') ||
    return 1
  copy=${copy//\/usr\/share\//$prefix\/share\/}
  as_user "$home" "$copy" || return 1
  cmp "$source/txt/banner.txt" "$home/txt/banner.txt" || return 1
  (cd "$home" && "$build/kavrolin") >"$tmp/want"
  [[ -s $tmp/want ]] || { echo "the build's program prints nothing"; return 1; }
  as_user "$home" "$(readme_line Install '^cd ~ && kavrolin$')" \
    env PATH="$prefix/bin:$PATH" >"$tmp/got" || return 1
  cmp "$tmp/want" "$tmp/got"
}
run "the README's first print shows the installed sample banner" first_print
rm -rf "$home/txt"

# What the README's Usage section says of the installed program: a file
# named after the command is not printed, the README's shell function
# prints any file as a banner (in bash and in zsh, leaving no directory
# behind), a byte that is not UTF-8 is printed as U+FFFD, and --version is
# an unknown flag.
usage_dir=$tmp/usage
mkdir -p "$usage_dir/txt" "$usage_dir/other/txt" "$usage_dir/tmp"
cp "$source/txt/banner.txt" "$usage_dir/txt/banner.txt"
printf 'notes\n' >"$usage_dir/notes.txt"
# Prints what the installed program prints run in DIR with ARG...
output_in() {
  local dir=$1
  shift
  (cd "$dir" && "$program" "$@")
}
check "a file named after the command is not printed" \
  "$(output_in "$usage_dir" | od -An -tx1)" \
  "$(output_in "$usage_dir" notes.txt | od -An -tx1)"
# The README's function, in SHELL, on notes.txt, against the program run
# where notes.txt is the banner: readme_function SHELL
readme_function() {
  local function
  function=$(sed -n '/^## Usage$/,/^## /{/^    kavrolin_file() ($/,/^    )$/p;}' \
    "$readme" | sed 's/^    //')
  [[ -n $function ]] || { echo "no kavrolin_file() in the README's Usage"; return 1; }
  cp "$usage_dir/notes.txt" "$usage_dir/other/txt/banner.txt"
  output_in "$usage_dir/other" >"$tmp/want"
  [[ -s $tmp/want ]] || { echo "no output for notes.txt"; return 1; }
  (cd "$usage_dir" && env PATH="$prefix/bin:$PATH" TMPDIR="$usage_dir/tmp" \
    "$1" -c "$function"$'\n''kavrolin_file notes.txt' "$1") >"$tmp/got" ||
    return 1
  cmp "$tmp/want" "$tmp/got" || return 1
  [[ -z $(find "$usage_dir/tmp" -mindepth 1) ]] ||
    { echo "left in TMPDIR:"; find "$usage_dir/tmp" -mindepth 1; return 1; }
}
run "the README's kavrolin_file in bash" readme_function bash
have zsh "the README's kavrolin_file in zsh" &&
  run "the README's kavrolin_file in zsh" readme_function zsh
# The text of the output, without its colour sequences, in hexadecimal.
esc=$(printf '\033')
printf 'a\351b\n' >"$usage_dir/other/txt/banner.txt"
check "a Latin-1 byte E9 is printed as U+FFFD" "$(printf 'a\357\277\275b\n' | od -An -tx1)" \
  "$(output_in "$usage_dir/other" | LC_ALL=C sed "s/$esc\[[0-9;]*m//g" | od -An -tx1)"
check "--version: standard output, the first line of standard error, status" \
  "|Error: unknown flag: --version|1" \
  "$(cd "$usage_dir" && { out=$("$program" --version 2>"$tmp/err"); status=$?; }
    echo "$out|$(sed -n 1p "$tmp/err")|$status")"

# The README's uninstall line for PREFIX (/usr/local or ~/.local), run with
# PREFIX as the prefix given: uninstall PREFIX TO HOME_DIR COMMAND...
uninstall() {
  local from=$1 to=$2 home_dir=$3 line
  shift 3
  line=$(readme_line Uninstall \
    "^(sudo )?xargs rm -f < ${from//./\\.}/share/doc/kavrolin/install_manifest\\.txt\$") ||
    return 1
  line=${line//"$from"/$to}
  as_user "$home_dir" "$line" "$@"
}
no_file_under() {
  local left
  left=$(find "$1" ! -type d | sort)
  [[ -z $left ]] || { printf 'left:\n%s\n' "$left"; return 1; }
}
# shellcheck disable=SC2088 # the README's words, which sh expands later
run "the README's uninstall of ~/.local" uninstall '~/.local' '~/.local' \
  "$home"
run "no file left under ~/.local" no_file_under "$prefix"

# Two installs to two prefixes from one build tree of the second user's,
# configured from a copy of the sources with the build's compiler and
# generator, with the build's program copied into it.
tree=$tmp/user
other=()
if [[ $(id -u) == 0 ]]; then
  if ! have setpriv "the second install, as another user"; then
    tree=
  elif ! id -u nobody >/dev/null 2>&1; then
    skip "there is no user nobody: the second install, as another user"
    tree=
  else
    other=(setpriv "--reuid=$(id -u nobody)" "--regid=$(id -g nobody)"
      --clear-groups env "TMPDIR=$tree/tmp")
    # nobody passes through the test's directory into its own.
    chmod 711 "$tmp"
    mkdir "$tree" && chmod 700 "$tree" && chown nobody "$tree"
  fi
else
  mkdir "$tree"
fi

# Runs COMMAND... as the user who installs second.
as_other() {
  "${other[@]}" "$@"
}

# The files of the checkout that configuring reads, copied where the second
# user can read them, and that user's build tree configured from them.
configure_tree() {
  local generator compiler
  generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  mkdir "$tmp/source" &&
    (cd "$source" && tar -cf - --exclude=./build --exclude='./build?*' \
      --exclude=./.git --exclude=./tools/zig/node_modules .) |
    tar -xf - -C "$tmp/source" --no-same-owner &&
    chmod -R a+rX "$tmp/source" &&
    as_other mkdir -p "$tree/tmp" "$tree/home" &&
    as_other env PATH="$build_path" cmake -S "$tmp/source" -B "$tree/build" \
      -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
      -DKAVROLIN_BUILD_TESTS=OFF -DKAVROLIN_BUILD_BENCHMARKS=OFF &&
    cp "$build/kavrolin" "$tmp/kavrolin" && chmod 755 "$tmp/kavrolin" &&
    as_other cp "$tmp/kavrolin" "$tree/build/kavrolin"
}

# What a plain build of a tree without tests would run, where ninja
# generates it: the program alone, no piece of the .deb (the second build
# of the program, the compressed page and changelog), which packaging makes.
plain_build_makes_no_deb_pieces() {
  as_other env PATH="$build_path" cmake --build "$tree/build" -- -n \
    >"$tmp/plan" 2>&1 || { cat "$tmp/plan"; return 1; }
  ! grep -E 'dynamic/kavrolin|kavrolin\.1\.gz|changelog\.gz' "$tmp/plan"
}

if [[ -n $tree ]]; then
  if ! configure_tree >"$tmp/out" 2>&1; then
    fail "configuring a build tree to install from"
    sed 's/^/  /' "$tmp/out"
  else
    if grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$tree/build/CMakeCache.txt"; then
      run "a plain build without tests makes no piece of the .deb" \
        plain_build_makes_no_deb_pieces
    else
      skip "the build tree's generator is not Ninja: what a plain build makes"
    fi
    # The first install stands for root's to /usr/local, the second for
    # the user's own to ~/.local.
    first=$tmp/first
    second=$tree/home/.local
    touch "$tmp/before-first"
    if run "the first install" cmake --install "$tree/build" --prefix "$first"
    then
      if ((${#other[@]} == 0)); then
        # What the first install wrote would be root's: this user can write
        # none of it, nor add files to its directories.
        find "$tree/build" "$first" -newer "$tmp/before-first" \
          -exec chmod a-w {} +
      fi
      if run "the second install, from the same build tree" \
        as_other cmake --install "$tree/build" --prefix "$second"; then
        # shellcheck disable=SC2088 # the README's words, as above
        run "the README's uninstall of the second install (~/.local)" \
          uninstall '~/.local' '~/.local' "$tree/home" as_other
        run "no file left under the second install's prefix" \
          no_file_under "$second"
      fi
      ((${#other[@]} > 0)) || chmod -R u+w "$first"
      run "the README's uninstall of the first install (/usr/local)" \
        uninstall /usr/local "$first" "$tmp"
      run "no file left under the first install's prefix" \
        no_file_under "$first"
    fi
  fi
fi

finish
