#!/usr/bin/env bash
# Installs the build into a temporary prefix with cmake --install, checks that
# exactly the program, its man page and the three completion scripts land
# there, and has each shell load its script from there by its own search
# (bash: the bash-completion loader and plain sourcing; zsh: compinit over
# $fpath; fish: XDG_DATA_DIRS) and complete the lines of cases.txt with the
# installed program. man must find the page under the prefix, and the page
# must name the installed scripts by their paths there.
#
# Then two installs from one build tree (a build tree of its own, configured
# here, with the build's program) to two prefixes, as when root installs to
# /usr/local and a user then to ~/.local: each must work, leave an
# install_manifest.txt that lists what it wrote, and the README's uninstall
# after it must leave no file under its prefix. Run as root, the second
# install is another user's (nobody's, through setpriv), in that user's build
# tree; otherwise what the first install wrote is made unwritable first.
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
prefix=$tmp/prefix
# The PATH this test was started with, for configuring a build tree (cmake
# runs the compiler, which runs the assembler and linker).
build_path=$PATH
# This test and the ones it runs see only these tools (those of the shell
# tests, cmake, and man with what it runs to format a page), so that the
# program they run is the one under $prefix, never an installed kavrolin.
sh "$here/tools_path.sh" "$tmp/tools" bash cat chmod chown cmake col cp env \
  find fish grep id ln locale man mkdir mktemp mv nroff preconv realpath rm \
  sed setpriv sh sort tbl touch tr xargs zsh || exit 1
export PATH=$tmp/tools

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
run "installed files" files_are bin/kavrolin share/man/man1/kavrolin.1 \
  share/bash-completion/completions/kavrolin \
  share/zsh/site-functions/_kavrolin \
  share/fish/vendor_completions.d/kavrolin.fish

program=$prefix/bin/kavrolin
cases=$here/cases.txt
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
    "$prefix/share/fish/vendor_completions.d/kavrolin.fish" \
    "$prefix/share/zsh/site-functions/_kavrolin")
  [[ $scripts == "$want" ]] ||
    { printf 'scripts named:\n%s\nwant:\n%s\n' "$scripts" "$want"; bad=1; }
  ((bad == 0))
}
if have man "the man page under the prefix"; then
  run "man kavrolin" man_finds_page
  run "the page names the paths under the prefix" page_names_installed_paths
fi

# Two installs to two prefixes. The build tree is configured here, as the
# user who installs second, with the build's program copied into it, so that
# it belongs to that user as a build tree of their own would.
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

# The README's uninstall of a cmake --install, from its Uninstall section,
# without sudo, run as the user whose install it removes (COMMAND... runs it
# as that user), in a directory where build/release is the build tree.
readme_uninstall() {
  local line
  line=$(sed -n '/^## Uninstall/,/^## /{/^    .*install_manifest\.txt/p;}' "$readme")
  line=${line#"${line%%[! ]*}"}
  line=${line#sudo }
  [[ -n $line && $line != *$'\n'* ]] ||
    { echo "not one uninstall line with install_manifest.txt: $line"; return 1; }
  (cd "$tree/work" && "$@" sh -c "$line")
}

# The files under PREFIX, and the lines of the build tree's manifest.
files_under() {
  find "$1" ! -type d | sort
}
manifest_lists() {
  local want got
  want=$(files_under "$1")
  got=$(sort "$tree/build/install_manifest.txt")
  [[ -n $want && $got == "$want" ]] ||
    { printf 'installed:\n%s\nlisted:\n%s\n' "$want" "$got"; return 1; }
}
no_file_under() {
  local left
  left=$(files_under "$1")
  [[ -z $left ]] || { printf 'left:\n%s\n' "$left"; return 1; }
}

# Installs the build tree to PREFIX as the user COMMAND... runs as, then
# checks its manifest and the README's uninstall.
install_twice_step() {
  local name=$1 to=$2
  shift 2
  run "the $name install" "$@" cmake --install "$tree/build" --prefix "$to" ||
    return
  run "the $name install's manifest lists what it wrote" manifest_lists "$to"
  run "the README's uninstall after the $name install" readme_uninstall "$@"
  run "no file left under the $name install's prefix" no_file_under "$to"
}

# The build tree, configured with the build's compiler and generator, and
# the place where build/release is that tree, for the README's command.
configure_tree() {
  local generator compiler
  generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  as_other mkdir -p "$tree/tmp" "$tree/work/build" &&
    as_other ln -s "$tree/build" "$tree/work/build/release" &&
    as_other env PATH="$build_path" cmake -S "$source" -B "$tree/build" \
      -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
      -DKAVROLIN_BUILD_TESTS=OFF -DKAVROLIN_BUILD_BENCHMARKS=OFF &&
    as_other cp "$build/kavrolin" "$tree/build/kavrolin"
}

# shellcheck disable=SC2016 # the inner bash expands its arguments
if [[ -n $tree ]] && ! as_other bash -c '[[ -r $1 && -r $2 ]]' - \
  "$source/CMakeLists.txt" "$build/kavrolin"; then
  skip "nobody cannot read $source or $build/kavrolin: the second install, as another user"
  tree=
fi
if [[ -n $tree ]]; then
  if ! configure_tree >"$tmp/out" 2>&1; then
    fail "configuring a build tree to install from"
    sed 's/^/  /' "$tmp/out"
  else
    touch "$tmp/before-first"
    install_twice_step first "$tmp/first"
    if ((${#other[@]} == 0)); then
      # What the first install wrote would be root's: this user can write
      # none of it, nor add files to its directories.
      find "$tree/build" "$tmp/first" -newer "$tmp/before-first" \
        -exec chmod a-w {} +
    fi
    install_twice_step second "$tree/prefix" as_other
  fi
fi

finish
