#!/usr/bin/env bash
# Installs the build into a temporary prefix with cmake --install, checks that
# exactly the program, its man page and the three completion scripts land
# there, and has each shell load its script from there by its own search
# (bash: the bash-completion loader and plain sourcing; zsh: compinit over
# $fpath; fish: XDG_DATA_DIRS) and complete the lines of cases.txt with the
# installed program. man must find the page under the prefix, and the page
# must name the installed scripts by their paths there. A check whose tool
# (zsh, fish, man) is missing is skipped with a line naming it, and the test
# then exits with status 77 (skipped) unless another check failed.
#
#   install_test.sh BUILD_DIR TEST_DIR
set -u
build=$1
here=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
# This test and the ones it runs see only these tools (those of the shell
# tests, cmake, and man with what it runs to format a page), so that the
# program they run is the one under $prefix, never an installed kavrolin.
sh "$here/tools_path.sh" "$tmp/tools" bash cat cmake col env find fish grep \
  ln locale man mkdir mktemp mv nroff preconv realpath rm sed sh sort tbl \
  touch tr zsh || exit 1
export PATH=$tmp/tools
passed=0
failed=0
skipped=0

# Succeeds when TOOL is installed; otherwise says which check is skipped.
have() {
  command -v "$1" >/dev/null && return 0
  echo "SKIP: $1 is not installed: $2"
  skipped=$((skipped + 1))
  return 1
}

# Runs one check: NAME COMMAND...; its output is shown only when it fails.
run() {
  local name=$1
  shift
  if "$@" >"$tmp/out" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name"
    sed 's/^/  /' "$tmp/out"
  fi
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
  echo "SKIP: bash-completion's loader $loader is not installed: bash completion through it"
  skipped=$((skipped + 1))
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

echo "$passed passed, $failed failed, $skipped skipped"
((failed == 0)) || exit 1
((skipped == 0)) || exit 77
