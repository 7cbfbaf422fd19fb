#!/usr/bin/env bash
# Makes the packages of the build with cpack and checks them:
# - the .tar.gz holds exactly the program, its man page, the three
#   completion scripts, the sample banner and its README, and the licence
#   (the sources' LICENSE), its page names
#   their paths under PREFIX (the prefix the archive is meant to be unpacked
#   into), and on Linux its program is linked as the build's (statically by
#   default);
# - on Linux, the .deb holds the same with the page compressed, plus the
#   copyright file and changelog; each file is where this system's tools look
#   under /usr, its page names those paths, its program is dynamically linked
#   (as Debian wants; where the build's is static, it loads libc but no C++
#   runtime library) and hardened as Debian's build flags ask (PIE, BIND_NOW,
#   RELRO, stack protector; and, outside sanitizer builds, hardening-check
#   passes and every compile of the program carried the hardening flags that
#   dpkg-buildflags lists), its control fields are the intended ones (the
#   dependencies: libc6 alone where the build's program is static, and then
#   Built-Using names the source package of the C++ runtime linked in), its
#   changelog's latest entry is the package's version and dates its page,
#   its copyright file grants the licence of LICENSE, and lintian --pedantic
#   reports nothing at all;
# - each packaged program prints the same help text as the build's, and the
#   README's first print, from the package's sample banner, shows it;
# - outside sanitizer builds, a second build of the same sources, copied to
#   another directory and configured as the build, gives byte-identical
#   packages.
# A check whose tool or package (dpkg-deb, lintian, hardening-check,
# dpkg-buildflags, man, readelf, the bash-completion package's pkg-config
# module) is missing is skipped with a
# line "SKIP: ..." naming it; the test then exits with status 77 (skipped)
# unless another check failed.
#
#   package_test.sh BUILD_DIR PROGRAM PREFIX LINKING [sanitized]
# LINKING is "static" or "dynamic", the linking of the build's program
# (KAVROLIN_STATIC), which the .tar.gz takes; "sanitized" says that the build
# links the sanitizer runtimes (KAVROLIN_SANITIZE), which the .deb's program
# then depends on too.
set -u
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "${BASH_SOURCE[0]%"${BASH_SOURCE[0]##*/}"}./lib.sh"
build=$1
program=$2
prefix=$3
tar_linking=$4
sanitized=${5:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source=$(cd "$here/../.." && pwd)
# The PATH this test was started with, for the second build (cmake runs the
# compiler, which runs the assembler and linker).
build_path=$PATH
# This test sees only these tools: those that cpack, dpkg-shlibdeps, lintian
# and man run, and the shells whose search paths it reads. The packaged
# programs run from where they were unpacked, never an installed kavrolin.
licence=$here/../../LICENSE
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
sh "$here/tools_path.sh" "$tmp/tools" ar basename chmod cmake cmp col cp cpack \
  date dpkg dpkg-buildflags dpkg-deb dpkg-query dpkg-shlibdeps env file find \
  fish gcc grep groff gunzip gzip hardening-check lexgrog lintian locale man \
  manpath md5sum mkdir mktemp nproc nroff objdump perl pkg-config preconv \
  readelf realpath rm sh \
  sed sort strings tar tbl tr troff uname xargs zsh || exit 1
export PATH=$tmp/tools

# The .deb needs dpkg-shlibdeps, which asks dpkg for the architecture,
# `file`, with which cpack finds the programs to ask about, and dpkg-deb;
# without them only the .tar.gz is made and checked.
generators=(-G TGZ)
debs_made=no
if [[ $(uname -s) == Linux ]]; then
  if have dpkg "the .deb" && have dpkg-shlibdeps "the .deb" &&
    have file "the .deb" && have dpkg-deb "the .deb"; then
    debs_made=yes
    generators=(-G "TGZ;DEB")
  fi
fi
if ! cpack --config "$build/CPackConfig.cmake" -B "$tmp" "${generators[@]}" \
  >"$tmp/out" 2>&1; then
  echo "FAIL: cpack"
  cat "$tmp/out"
  echo "0 passed, 1 failed"
  exit 1
fi

# The arguments, or the lines of standard input, sorted on one line.
lines() {
  printf '%s\n' "$@" | lines_of
}
lines_of() {
  sort | tr '\n' ' '
}

# The absolute paths that the page PAGE names as man shows it, one a line.
page_paths() {
  LC_ALL=C.UTF-8 MANPAGER=cat MANWIDTH=80 man -l "$1" |
    grep -oE '(^|[ (=])/[^ ),]+' | sed -E 's/^[ (=]//; s/[.:;]$//' | sort -u
}

# The paths of page PAGE that are not under PREFIX or not in the tree ROOT
# (which is to be unpacked into PREFIX), and how many paths it names.
page_paths_missing() {
  local page=$1 prefix=$2 root=$3 path count=0
  for path in $(page_paths "$page"); do
    count=$((count + 1))
    [[ $path == "$prefix"/* && -e $root/${path#"$prefix"/} ]] || echo -n "$path "
  done
  [[ $count -gt 0 ]] || echo -n "(no path at all)"
}

# "static" or "dynamic", by whether the program asks for an ELF interpreter.
linking() {
  if readelf -lW "$1" | grep -q 'Requesting program interpreter'; then
    echo dynamic
  else
    echo static
  fi
}

# The shared libraries that the program asks for (NEEDED), one a line.
needed() {
  readelf -dW "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
}

# The hardening that readelf shows in the program PROGRAM, as the words of
# those it has, in this order: pie (position-independent, with an
# interpreter), bindnow (every symbol bound at start-up), relro (a segment
# made read-only after relocation), stack-protector (it calls the canary's
# failure function).
hardening_of() {
  local words=()
  readelf -hW "$1" | grep -Eq '^ *Type: +DYN' &&
    readelf -lW "$1" | grep -q 'Requesting program interpreter' && words+=(pie)
  readelf -dW "$1" | grep -Eq '\(FLAGS(_1)?\) .*[ :](BIND_NOW|NOW)( |$)' &&
    words+=(bindnow)
  readelf -lW "$1" | grep -q '^ *GNU_RELRO ' && words+=(relro)
  readelf --dyn-syms -W "$1" | grep -Eq ' UND __stack_chk_fail(@|$)' &&
    words+=(stack-protector)
  echo "${words[*]}"
}

# The compile commands of the build's program (those of the targets
# kavrolin_core and kavrolin_dynamic, or kavrolin where there is no second
# build) that lack one of the hardening flags that dpkg-buildflags lists in
# CPPFLAGS and CXXFLAGS (all but -g, the optimisation level, which the build
# type sets, and the prefix maps, which name dpkg-buildflags' own working
# directory; and _FORTIFY_SOURCE in a Debug build, which it needs
# optimisation for): each as the missing flags and the object file.
compiles_without_hardening() {
  local build_type flags=() flag line missing
  build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  for flag in $(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS); do
    case $flag in
      -g | -O* | -ffile-prefix-map=* | -fdebug-prefix-map=*) continue ;;
      -D_FORTIFY_SOURCE=*) [[ $build_type == Debug ]] && continue ;;
    esac
    flags+=("$flag")
  done
  grep '"command":' "$build/compile_commands.json" |
    grep -E 'CMakeFiles/kavrolin(_core|_dynamic)?\.dir/' | {
    local count=0
    while IFS= read -r line; do
      count=$((count + 1))
      missing=""
      for flag in "${flags[@]}"; do
        [[ " ${line//\"/ } " == *" $flag "* ]] || missing+="$flag "
      done
      [[ -z $missing ]] ||
        echo "$missing in $(sed -E 's/.* -o ([^ ]+) .*/\1/' <<<"$line")"
    done
    ((count > 0)) || echo "no compile command of the program in compile_commands.json"
  }
}

# The Built-Using value for the C++ runtime and libgcc that the build's
# compiler links in: the source package, at its version, of the Debian
# package that holds libstdc++.a.
built_using_of_runtime() {
  local compiler library owner
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  library=$(env PATH="$build_path" "$compiler" -print-file-name=libstdc++.a) &&
    owner=$(dpkg-query -S "$(realpath "$library")") &&
    dpkg-query -W -f='${source:Package} (= ${source:Version})' "${owner%%: *}"
}

# Runs lintian on the package DEB with every tag shown, and prints the tags
# that it reports but the unused overrides; fails where there are any, or
# where lintian cannot check the package.
lintian_clean() {
  local status tags
  TMPDIR=$tmp lintian --display-info --pedantic "$1" >"$tmp/lintian" 2>&1
  status=$?
  tags=$(grep -E '^[EWIPX]: ' "$tmp/lintian" | grep -v '^I: [^ ]*: unused-override ')
  if ((status != 0 && status != 2)) || [[ -n $tags ]]; then
    cat "$tmp/lintian"
    return 1
  fi
}

# The README's first print, from the installed sample banner, with the
# package unpacked into ROOT: its line names the .deb's sample under /usr,
# read here under ROOT (ROOT/share for the .tar.gz, ROOT/usr/share for the
# .deb), and the program run is ROOT's. It must print what the build's
# program prints of the sources' sample: first_print ROOT SHARE
first_print() {
  local root=$1 share=$2 home copy print
  home=$(mktemp -d "$tmp/home.XXXXXX")
  copy=$(sed -n '/^## Install$/,/^## /{s/^    *//p;}' "$source/README.md" |
    grep -Ex 'mkdir -p ~/txt && cp /usr/share/doc/kavrolin/examples/banner\.txt ~/txt/')
  print=$(sed -n '/^## Install$/,/^## /{s/^    *//p;}' "$source/README.md" |
    grep -Ex 'cd ~ && kavrolin')
  [[ -n $copy && -n $print ]] ||
    { echo "no first print in the README's Install: [$copy] [$print]"; return 1; }
  copy=${copy//\/usr\/share\//$share/}
  (cd "$home" && HOME=$home sh -c "$copy") || return 1
  mkdir -p "$tmp/sample/txt"
  cp "$source/txt/banner.txt" "$tmp/sample/txt/"
  (cd "$tmp/sample" && "$program") >"$tmp/want"
  [[ -s $tmp/want ]] || { echo "the build's program prints nothing"; return 1; }
  (cd "$home" && HOME=$home PATH="$root:$PATH" sh -c "$print") >"$tmp/got" &&
    cmp "$tmp/want" "$tmp/got"
}

tarballs=("$tmp"/*.tar.gz)
check "one .tar.gz" 1 "${#tarballs[@]}"
top=$(basename "${tarballs[0]}" .tar.gz)
check ".tar.gz files" \
  "$(lines "$top/bin/kavrolin" "$top/share/man/man1/kavrolin.1" \
    "$top/share/bash-completion/completions/kavrolin" \
    "$top/share/zsh/site-functions/_kavrolin" \
    "$top/share/fish/vendor_completions.d/kavrolin.fish" \
    "$top/share/doc/kavrolin/LICENSE" "$top/share/doc/kavrolin/README" \
    "$top/share/doc/kavrolin/examples/banner.txt")" \
  "$(tar -tzf "${tarballs[0]}" | grep -v '/$' | lines_of)"
mkdir "$tmp/tar"
tar -xzf "${tarballs[0]}" -C "$tmp/tar"
tar_root=$tmp/tar/$top
check "the .tar.gz's licence is LICENSE" "$(<"$licence")" \
  "$(<"$tar_root/share/doc/kavrolin/LICENSE")"
check "the .tar.gz program's help" "$("$program" --help)" \
  "$("$tar_root/bin/kavrolin" --help)"
run "the README's first print from the .tar.gz" first_print "$tar_root/bin" \
  "$tar_root/share"
if have man "the paths in the pages"; then
  check "paths of the .tar.gz page missing under $prefix" "" \
    "$(page_paths_missing "$tar_root/share/man/man1/kavrolin.1" "$prefix" \
      "$tar_root")"
fi

if [[ $(uname -s) == Linux ]]; then
  if have readelf "the linking of the packaged programs"; then
    check "the .tar.gz program is linked" "$tar_linking" \
      "$(linking "$tar_root/bin/kavrolin")"
  fi

  bash_dir=/usr/share/bash-completion/completions
  zsh_dir=/usr/share/zsh/vendor-completions
  fish_dir=/usr/share/fish/vendor_completions.d
  if [ "$debs_made" = yes ]; then
    debs=("$tmp"/*.deb)
    check "one .deb" 1 "${#debs[@]}"
    deb=${debs[0]}
    if have dpkg-deb "the content of the .deb"; then
      root=$tmp/root
      mkdir "$root"
      dpkg-deb -x "$deb" "$root"
      check ".deb files" \
        "$(lines /usr/bin/kavrolin /usr/share/man/man1/kavrolin.1.gz \
          /usr/share/doc/kavrolin/copyright /usr/share/doc/kavrolin/changelog.gz \
          /usr/share/doc/kavrolin/README /usr/share/lintian/overrides/kavrolin \
          /usr/share/doc/kavrolin/examples/banner.txt $bash_dir/kavrolin \
          $zsh_dir/_kavrolin $fish_dir/kavrolin.fish)" \
        "$(cd "$root" && find . ! -type d | sed 's|^\.||' | lines_of)"
      check "the .deb program's help" "$("$program" --help)" \
        "$("$root/usr/bin/kavrolin" --help)"
      run "the README's first print from the .deb" first_print "$root/usr/bin" \
        "$root/usr/share"
      if have readelf "the linking of the .deb program"; then
        check "the .deb program is linked" dynamic \
          "$(linking "$root/usr/bin/kavrolin")"
        # Where the build's program is static, the .deb's is a second build
        # that loads libc and has the C++ runtime and libgcc linked in; so
        # the package depends on libc6 alone.
        if [[ $tar_linking == static ]]; then
          deb_needed=$(needed "$root/usr/bin/kavrolin")
          check "the .deb program loads libc" libc.so.6 \
            "$(grep -Fx libc.so.6 <<<"$deb_needed")"
          check "the C++ runtime libraries the .deb program loads" "" \
            "$(grep -E '^lib(stdc\+\+|gcc_s)\.' <<<"$deb_needed" | tr '\n' ' ')"
        fi
        # The sanitizer builds go without the stack protector and
        # fortification, whose faults their runtimes catch their own way.
        want_hardening="pie bindnow relro stack-protector"
        [[ $sanitized == sanitized ]] && want_hardening="pie bindnow relro"
        check "the .deb program's hardening" "$want_hardening" \
          "$(hardening_of "$root/usr/bin/kavrolin")"
      fi
      if [[ $sanitized != sanitized ]]; then
        # hardening-check without two of its lines: control-flow protection,
        # which no program linked on Debian 12 has, since its C start files
        # carry no IBT and SHSTK property (and dpkg-buildflags asks for
        # none); and the fortified calls, which it finds only where the
        # compiler knew a buffer's size, and none of the program's calls
        # has one (it also fails where the flag is given): the compile
        # commands show that flag instead.
        if have hardening-check "hardening-check of the .deb program"; then
          run "hardening-check of the .deb program" \
            hardening-check --nocfprotection --nofortify "$root/usr/bin/kavrolin"
        fi
        if have dpkg-buildflags "the hardening flags of the program's compiles"; then
          check "the program's compiles without a flag of dpkg-buildflags" "" \
            "$(compiles_without_hardening)"
        fi
      fi
      if have man "the paths in the .deb page"; then
        check "paths of the .deb page missing under /usr" "" \
          "$(page_paths_missing "$root/usr/share/man/man1/kavrolin.1.gz" /usr \
            "$root/usr")"
      fi
      changelog=$(gzip -dc "$root/usr/share/doc/kavrolin/changelog.gz")
      check "the version of the changelog's latest entry" \
        "$(dpkg-deb -f "$deb" Version)" \
        "$(sed -n '1s/^kavrolin (\([^)]*\)).*/\1/p' <<<"$changelog")"
      # The first trailer line, " -- NAME <MAIL>  Mon, 21 Dec 2026 ...",
      # against the date of the page's title line.
      check "the date of the .deb page, from the changelog" \
        "$(sed -n '/^ -- /{s/.*  [A-Z][a-z]*, *//; s/ [0-9][0-9]:.*//p; q;}' \
          <<<"$changelog" | LC_ALL=C date -f - +%F 2>&1)" \
        "$(gzip -dc "$root/usr/share/man/man1/kavrolin.1.gz" |
          sed -n 's/^\.TH [^ ]* [^ ]* \([^ ]*\) .*/\1/p')"
      copyright_file=$root/usr/share/doc/kavrolin/copyright
      check "the .deb's copyright holder, as in LICENSE" \
        "$(sed -n 's/^Copyright (c) //p' "$licence")" \
        "$(sed -n 's/^Copyright: //p' "$copyright_file")"
      check "the .deb's copyright grants the licence of LICENSE" \
        "$(sed -n '/^Permission is hereby/,$p' "$licence")" \
        "$(sed -n '/^License: Expat$/,/^$/{/^ /{s/^ //; s/^\.$//; p;};}' \
          "$copyright_file" | sed -n '/^Permission is hereby/,$p')"
    fi
    # The control fields, as intended. The dependencies come from
    # dpkg-shlibdeps, here without their versions: the C library alone where
    # the build's program is static (the .deb's links the C++ runtime in),
    # the C and C++ runtime libraries where it is not.
    if [[ $tar_linking == static ]]; then
      depends=libc6
    else
      depends="libc6, libgcc-s1, libstdc++6"
    fi
    fields=()
    names=()
    # The C++ runtime and libgcc that the .deb's program has linked in are
    # named by their source package.
    if [[ $tar_linking == static ]]; then
      if ! have dpkg-query "the .deb's Built-Using field"; then
        names+=(Source Built-Using)
      elif built_using=$(built_using_of_runtime) && [[ -n $built_using ]]; then
        fields+=("Source|kavrolin" "Built-Using|$built_using")
      else
        fail "the source package of the C++ runtime, for Built-Using"
        names+=(Source Built-Using)
      fi
    fi
    fields+=(
      "Package|kavrolin"
      "Version|$version"
      "Architecture|$(dpkg --print-architecture)"
      "Section|utils"
      "Priority|optional"
      "Maintainer|kavrolin maintainers <maintainers@kavrolin.invalid>"
      "Depends|$depends"
      "Description|Prints a text banner in a cyan, blue and purple colour gradient
 kavrolin reads txt/banner.txt from the working directory and prints it
 with every character in its own 24-bit colour. It comes with a man page and
 completion scripts for bash, zsh and fish."
    )
    names+=(Installed-Size)
    for row in "${fields[@]}"; do
      field=${row%%|*}
      names+=("$field")
      got=$(dpkg-deb -f "$deb" "$field")
      if [[ $field == Depends ]]; then
        got=$(sed -E 's/ *\([^)]*\)//g' <<<"$got")
        # A sanitizer build's program loads the sanitizer runtimes besides.
        [[ $sanitized == sanitized ]] &&
          got=$(sed -E 's/(^|, )lib(a|ub)san[0-9]+//g; s/^, //' <<<"$got")
      fi
      check "the .deb's $field" "${row#*|}" "$got"
    done
    check "the .deb's control fields" "$(lines "${names[@]}")" \
      "$(dpkg-deb -f "$deb" | sed -n 's/^\([A-Za-z-]*\):.*/\1/p' | lines_of)"
    if have lintian "the Debian policy check of the .deb"; then
      # Every tag counts, the informational and pedantic ones too, but those
      # that the package overrides, each with why; lintian's scratch files
      # go into this test's directory. The overrides are those of the
      # package preset's build (g++, Release), and a build of another
      # compiler or type may not meet one of them: an unused override
      # alone is no fault of the package under test.
      run "lintian --pedantic $(basename "$deb")" lintian_clean "$deb"
    fi
  fi

  # Where the shells and man of this system look once the .deb is installed.
  # bash-completion says where it looks in its pkg-config module.
  if have pkg-config "bash-completion's directory"; then
    if pkg-config --exists bash-completion; then
      check "bash-completion's directory" "$bash_dir" \
        "$(pkg-config --variable=completionsdir bash-completion)"
    else
      skip "bash-completion's pkg-config module is not installed: bash-completion's directory"
    fi
  fi
  if have zsh "zsh's search path"; then
    check "zsh searches $zsh_dir" "$zsh_dir" \
      "$(zsh -fc 'print -rl -- $fpath' | grep -Fx "$zsh_dir")"
  fi
  if have fish "fish's search path"; then
    # shellcheck disable=SC2016 # fish expands $fish_complete_path, not bash
    check "fish searches $fish_dir" "$fish_dir" \
      "$(env -u XDG_DATA_DIRS XDG_CONFIG_HOME="$tmp/config" \
        XDG_DATA_HOME="$tmp/data" fish -c 'printf "%s\n" $fish_complete_path' |
        grep -Fx "$fish_dir")"
  fi
  if have manpath "man's search path"; then
    check "man searches /usr/share/man" /usr/share/man \
      "$(env -u MANPATH manpath 2>/dev/null | tr : '\n' | grep -Fx /usr/share/man)"
  fi
fi

# The packages again, from a second build of the same sources: copied to
# another directory, configured there as the build was (its compiler,
# generator, build type and the settings that reach the packages) and
# packaged some seconds later; each package must have the same bytes. Not
# in sanitizer builds, whose runtimes record the paths of the objects.
# shellcheck disable=SC2317 # called below
build_again() {
  local again=$tmp/again setting value settings=()
  for setting in CMAKE_GENERATOR:INTERNAL CMAKE_CXX_COMPILER CMAKE_BUILD_TYPE \
    CMAKE_INSTALL_PREFIX KAVROLIN_STATIC KAVROLIN_ZSH_COMPLETION_DIR; do
    value=$(sed -n "s/^${setting%%:*}:[A-Z]*=//p" "$build/CMakeCache.txt")
    if [[ $setting == CMAKE_GENERATOR:INTERNAL ]]; then
      settings+=(-G "$value")
    else
      settings+=("-D$setting=$value")
    fi
  done
  mkdir -p "$again/sources" &&
    (cd "$source" && tar -cf - --exclude=./build --exclude='./build?*' \
      --exclude=./.git --exclude=./tools/zig/node_modules .) |
    tar -xf - -C "$again/sources" &&
    env PATH="$build_path" cmake -S "$again/sources" -B "$again/build" \
      "${settings[@]}" -DKAVROLIN_BUILD_TESTS=OFF \
      -DKAVROLIN_BUILD_BENCHMARKS=OFF &&
    env PATH="$build_path" cmake --build "$again/build" --target kavrolin &&
    env PATH="$build_path" cpack --config "$again/build/CPackConfig.cmake" \
      -B "$again/packages" "${generators[@]}" || return 1
  local package bad=0
  for package in "$tmp"/*.tar.gz "$tmp"/*.deb; do
    [[ -e $package ]] || continue
    cmp "$package" "$again/packages/${package##*/}" || bad=1
  done
  ((bad == 0))
}
if [[ $sanitized != sanitized ]]; then
  run "the packages of a second build in another directory are the same" \
    build_again
fi

finish
