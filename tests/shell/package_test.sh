#!/usr/bin/env bash
# Makes the packages of the build with cpack and checks that the .tar.gz (and,
# on Linux, the .deb) hold exactly the program, its man page and the three
# completion scripts; that the .deb puts each file where this system's tools
# look under /usr; and that the packaged program runs.
#
#   package_test.sh BUILD_DIR PROGRAM
set -u
build=$1
program=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0

# Compares one result: check NAME WANT GOT.
check() {
  if [[ $2 == "$3" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n  want: %s\n  got:  %s\n' "$1" "$2" "$3"
  fi
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/out" 2>&1; then
  echo "FAIL: cpack"
  cat "$tmp/out"
  echo "0 passed, 1 failed"
  exit 1
fi

lines() {
  printf '%s\n' "$@" | sort | tr '\n' ' '
}

tarballs=("$tmp"/*.tar.gz)
check "one .tar.gz" 1 "${#tarballs[@]}"
top=$(basename "${tarballs[0]}" .tar.gz)
check ".tar.gz files" \
  "$(lines "$top/bin/kavrolin" "$top/share/man/man1/kavrolin.1" \
    "$top/share/bash-completion/completions/kavrolin" \
    "$top/share/zsh/site-functions/_kavrolin" \
    "$top/share/fish/vendor_completions.d/kavrolin.fish")" \
  "$(lines $(tar -tzf "${tarballs[0]}" | grep -v '/$'))"

if [[ $(uname -s) == Linux ]]; then
  debs=("$tmp"/*.deb)
  check "one .deb" 1 "${#debs[@]}"
  mkdir "$tmp/root"
  dpkg-deb -x "${debs[0]}" "$tmp/root"
  bash_dir=/usr/share/bash-completion/completions
  zsh_dir=/usr/share/zsh/vendor-completions
  fish_dir=/usr/share/fish/vendor_completions.d
  check ".deb files" \
    "$(lines /usr/bin/kavrolin /usr/share/man/man1/kavrolin.1 \
      $bash_dir/kavrolin $zsh_dir/_kavrolin $fish_dir/kavrolin.fish)" \
    "$(lines $(cd "$tmp/root" && find . ! -type d | sed 's|^\.||'))"

  # Where the shells and man of this system look once the .deb is installed.
  check "bash-completion's directory" "$bash_dir" \
    "$(pkg-config --variable=completionsdir bash-completion)"
  check "zsh searches $zsh_dir" "$zsh_dir" \
    "$(zsh -fc 'print -rl -- $fpath' | grep -Fx "$zsh_dir")"
  check "fish searches $fish_dir" "$fish_dir" \
    "$(env -u XDG_DATA_DIRS XDG_CONFIG_HOME="$tmp/config" \
      XDG_DATA_HOME="$tmp/data" fish -c 'printf "%s\n" $fish_complete_path' |
      grep -Fx "$fish_dir")"
  check "man searches /usr/share/man" /usr/share/man \
    "$(env -u MANPATH manpath 2>/dev/null | tr : '\n' | grep -Fx /usr/share/man)"

  check "the packaged program's help" "$("$program" --help)" \
    "$("$tmp/root/usr/bin/kavrolin" --help)"
fi

echo "$passed passed, $failed failed"
((failed == 0))
