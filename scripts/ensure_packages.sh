# shellcheck shell=bash
# Sourced by the project's scripts.

# as_admin COMMAND...: runs COMMAND as root: directly when this user is root,
# through sudo when sudo runs it without asking for a password. Fails without
# running anything otherwise.
as_admin() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo -n "$@"
  else
    return 1
  fi
}

# can_install: whether this user can install packages (see as_admin).
can_install() {
  as_admin true 2>/dev/null
}

# missing_packages PACKAGE...: prints the named Debian packages that are not
# installed, one a line.
missing_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'install ok installed' || echo "$package"
  done
}

# ensure_packages [--why TEXT] PACKAGE...: installs the named Debian packages
# that are not installed yet, first saying how many and, with --why, what
# for; it is quick when all of them are. A user who can neither be root nor
# use sudo without a password gets the command that would install them, and
# the function fails.
ensure_packages() {
  local package why=""
  local -a missing=()
  if [ "${1-}" = --why ]; then
    why=" $2"
    shift 2
  fi
  while read -r package; do
    missing+=("$package")
  done < <(missing_packages "$@")
  ((${#missing[@]} > 0)) || return 0
  if ! can_install; then
    echo "missing Debian packages: ${missing[*]}" >&2
    echo "  install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "installing ${#missing[@]} Debian packages$why, with what they" \
    "depend on: ${missing[*]}"
  as_admin apt-get update -qq
  # apt-get's own lines show how far it has come.
  as_admin env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y "${missing[@]}"
}

# ensure_formulae FORMULA...: installs the named Homebrew formulae that are
# not installed yet.
ensure_formulae() {
  local missing=()
  local formula
  for formula in "$@"; do
    brew list --versions "$formula" >/dev/null 2>&1 || missing+=("$formula")
  done
  if ((${#missing[@]} > 0)); then
    brew install "${missing[@]}"
  fi
}

# What the tests use, as commands, pkg-config modules, modules of Debian's
# /usr/bin/python3 and runtimes, with the Debian package and the Homebrew
# formula that bring each.
#   name        kind       Debian               Homebrew
KAVROLIN_TEST_NEEDS="
cmake           command    cmake                cmake
ninja           command    ninja-build          ninja
g++             command    g++                  -
clang++         command    clang                llvm
clang-tidy      command    clang-tidy           llvm
sanitizers      sanitizer  g++                  -
gtest           module     libgtest-dev         googletest
/usr/src/googletest sources googletest          -
libc++          libcxx     libc++-14-dev        -
libc++abi       libcxx     libc++abi-14-dev     -
benchmark       module     libbenchmark-dev     google-benchmark
icu-uc          module     libicu-dev           icu4c
libFuzzer       fuzzer     libclang-rt-14-dev   llvm
zsh             command    zsh                  zsh
fish            command    fish                 fish
mandoc          command    mandoc               mandoc
man             command    man-db               -
bash-completion module     bash-completion      bash-completion@2
pkg-config      command    pkg-config           pkg-config
dpkg-deb        command    dpkg                 dpkg
dpkg-shlibdeps  command    dpkg-dev             -
file            command    file                 -
lintian         command    lintian              -
hardening-check command    devscripts           -
readelf         command    binutils             -
gdb             command    gdb                  -
ld.lld          command    lld                  -
shellcheck      command    shellcheck           shellcheck
python3         command    python3              python
npm             command    npm                  node
figlet          command    figlet               figlet
toilet          command    toilet               toilet
unicorn         python     python3-unicorn      -
"

# links_with CXXFLAGS...: whether clang++ (for -fsanitize=fuzzer) or g++
# links a trivial program with these flags.
links_with() {
  local compiler=g++ dir status
  [[ " $* " == *" -fsanitize=fuzzer "* ]] && compiler=clang++
  command -v "$compiler" >/dev/null 2>&1 || return 1
  dir=$(mktemp -d)
  printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*,' \
    'unsigned long) { return 0; }' >"$dir/probe.cc"
  [[ " $* " == *" -fsanitize=fuzzer "* ]] ||
    echo 'int main() { return 0; }' >>"$dir/probe.cc"
  "$compiler" "$@" "$dir/probe.cc" -o "$dir/probe" >/dev/null 2>&1
  status=$?
  rm -rf "$dir"
  return $status
}

# fuzzer_runtime_present: whether clang++ links a libFuzzer target.
fuzzer_runtime_present() {
  links_with -fsanitize=fuzzer
}

# sanitizer_runtime_present: whether g++ links with AddressSanitizer and
# UBSan, as the sanitizer configuration does.
sanitizer_runtime_present() {
  links_with -fsanitize=address,undefined
}

# libcxx_present: whether clang++ builds and links a program against libc++
# (its headers, and libc++abi under it), as the libcxx configuration does.
libcxx_present() {
  local dir status
  command -v clang++ >/dev/null 2>&1 || return 1
  dir=$(mktemp -d)
  printf '%s\n' '#include <string>' \
    'int main(int argc, char**) { return std::string(argc, 0).size() == 0; }' \
    >"$dir/probe.cc"
  clang++ -std=c++20 -stdlib=libc++ "$dir/probe.cc" -o "$dir/probe" \
    >/dev/null 2>&1
  status=$?
  rm -rf "$dir"
  return $status
}

# test_need_present NAME KIND DEBIAN: whether one need of the tests is met. A
# module is asked of pkg-config, or, without it, of dpkg (CMake finds the
# libraries without pkg-config); sources are a directory with a
# CMakeLists.txt.
test_need_present() {
  case $2 in
    command) command -v "$1" >/dev/null 2>&1 ;;
    sources) [ -f "$1/CMakeLists.txt" ] ;;
    libcxx) libcxx_present ;;
    module)
      if command -v pkg-config >/dev/null 2>&1; then
        pkg-config --exists "$1"
      else
        command -v dpkg-query >/dev/null 2>&1 &&
          [ -z "$(missing_packages "$3")" ]
      fi
      ;;
    # Debian's own Python, which scripts/macos_run.sh runs.
    python) [ -x /usr/bin/python3 ] && /usr/bin/python3 -I -c "import $1" 2>/dev/null ;;
    fuzzer) fuzzer_runtime_present ;;
    sanitizer) sanitizer_runtime_present ;;
  esac
}

# ensure_test_packages: installs what the tests need through apt-get where it
# exists and this user may install (root, or sudo without a password), else
# through brew where it exists; then prints one list of what is still
# missing, with the command that would install it, and goes on (the suites
# that need it skip).
ensure_test_packages() {
  local name kind debian brew installer=""
  local -a missing=() packages=()
  if command -v apt-get >/dev/null 2>&1 && command -v dpkg-query >/dev/null 2>&1; then
    installer=apt
    # Only the needs that are not met: a tool that came from elsewhere (npm
    # with a Node.js of its own, say) is not installed again from Debian,
    # whose package may conflict with it.
    while read -r name kind debian brew; do
      [ -n "$name" ] || continue
      test_need_present "$name" "$kind" "$debian" && continue
      [[ " ${packages[*]} " == *" $debian "* ]] || packages+=("$debian")
    done <<<"$KAVROLIN_TEST_NEEDS"
    if ((${#packages[@]} > 0)) && can_install; then
      ensure_packages --why "that the tests use" "${packages[@]}"
    fi
  elif command -v brew >/dev/null 2>&1; then
    installer=brew
    local formulae=()
    while read -r name kind debian brew; do
      [ -n "$name" ] && [ "$brew" != - ] && formulae+=("$brew")
    done <<<"$KAVROLIN_TEST_NEEDS"
    ensure_formulae "${formulae[@]}"
    # Homebrew's llvm, icu4c and bash-completion are keg-only.
    local prefix
    prefix=$(brew --prefix)
    export PATH="$prefix/opt/llvm/bin:$PATH"
    export PKG_CONFIG_PATH="$prefix/opt/icu4c/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
    export CMAKE_PREFIX_PATH="$prefix/opt/icu4c${CMAKE_PREFIX_PATH:+:$CMAKE_PREFIX_PATH}"
  fi
  local -a to_install=()
  while read -r name kind debian brew; do
    [ -z "$name" ] && continue
    test_need_present "$name" "$kind" "$debian" && continue
    # A program is looked for on PATH, as CMake and the tests look for it:
    # one installed elsewhere counts as missing, and installing its package
    # again would change nothing.
    if [ "$kind" = command ] && [ "$installer" = apt ] &&
      [ -z "$(missing_packages "$debian")" ]; then
      missing+=("$name (its Debian package $debian is installed, but $name is not on PATH)")
      continue
    fi
    missing+=("$name (Debian: $debian, Homebrew: $brew)")
    case $installer in
      apt) to_install+=("$debian") ;;
      brew) [ "$brew" != - ] && to_install+=("$brew") ;;
    esac
  done <<<"$KAVROLIN_TEST_NEEDS"
  if ((${#missing[@]} > 0)); then
    echo "test.sh: missing, so the suites that need them are skipped:"
    printf '  %s\n' "${missing[@]}"
    if ((${#to_install[@]} > 0)); then
      local list
      list=$(printf '%s\n' "${to_install[@]}" | sort -u | tr '\n' ' ')
      case $installer in
        apt) echo "  install them with: sudo apt-get install ${list% }" ;;
        brew) echo "  install them with: brew install ${list% }" ;;
      esac
    fi
  fi
}
