#!/usr/bin/env bash
# Installs the build into a temporary prefix with cmake --install, checks that
# exactly the program, its man page and the three completion scripts land
# there, and has each shell load its script from there by its own search
# (bash: the bash-completion loader and plain sourcing; zsh: compinit over
# $fpath; fish: XDG_DATA_DIRS) and complete the lines of cases.txt with the
# installed program. man must find the page under the prefix.
#
#   install_test.sh BUILD_DIR TEST_DIR
set -u
build=$1
here=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
passed=0
failed=0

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
run "bash, through the bash-completion loader" \
  bash "$here/bash_test.sh" "$prefix/share" "$program" "$cases"
run "bash, sourced" bash "$here/bash_test.sh" \
  "$prefix/share/bash-completion/completions/kavrolin" "$program" "$cases"
run "zsh, through compinit" zsh -f "$here/zsh_test.zsh" \
  "$prefix/share/zsh/site-functions" "$program" "$cases"
run "fish, through XDG_DATA_DIRS" \
  fish "$here/fish_test.fish" "$prefix/share" "$program" "$cases"

man_finds_page() {
  local text
  text=$(MANPAGER=cat MANWIDTH=80 man -M "$prefix/share/man" kavrolin) || return 1
  [[ $text == *"kavrolin - print a text banner in a colour gradient"* ]] ||
    { echo "$text"; return 1; }
}
run "man kavrolin" man_finds_page

echo "$passed passed, $failed failed"
((failed == 0))
