# Sourced by the project's scripts.

# ensure_packages PACKAGE...: installs the named Debian packages that are not
# installed yet; it is quick when all of them are.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'install ok installed' || missing+=("$package")
  done
  if ((${#missing[@]} > 0)); then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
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

# What the tests use, as commands and as pkg-config modules, with the
# Debian package and the Homebrew formula that bring each.
#   name      kind     Debian               Homebrew
KAVROLIN_TEST_NEEDS="
cmake       command  cmake                cmake
ninja       command  ninja-build          ninja
g++         command  g++                  -
clang++     command  clang                llvm
gtest       module   libgtest-dev         googletest
benchmark   module   libbenchmark-dev     google-benchmark
icu-uc      module   libicu-dev           icu4c
libFuzzer   fuzzer   libclang-rt-14-dev   llvm
zsh         command  zsh                  zsh
fish        command  fish                 fish
mandoc      command  mandoc               mandoc
man         command  man-db               -
bash-completion module bash-completion    bash-completion@2
pkg-config  command  pkg-config           pkg-config
dpkg-deb    command  dpkg-dev             dpkg
lintian     command  lintian              -
readelf     command  binutils             -
"

# fuzzer_runtime_present: whether clang++ links a libFuzzer target.
fuzzer_runtime_present() {
  local dir
  dir=$(mktemp -d)
  printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*,' \
    'unsigned long) { return 0; }' >"$dir/probe.cc"
  clang++ -fsanitize=fuzzer "$dir/probe.cc" -o "$dir/probe" >/dev/null 2>&1
  local status=$?
  rm -rf "$dir"
  return $status
}

# test_need_present NAME KIND: whether one need of the tests is met.
test_need_present() {
  case $2 in
    command) command -v "$1" >/dev/null 2>&1 ;;
    module) command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "$1" ;;
    fuzzer) command -v clang++ >/dev/null 2>&1 && fuzzer_runtime_present ;;
  esac
}

# ensure_test_packages: installs what the tests need through apt-get where
# it exists, else through brew; elsewhere, or for what neither brings, prints
# one list of what is missing and goes on (the suites that need it skip).
ensure_test_packages() {
  local name kind debian brew missing=()
  if command -v apt-get >/dev/null 2>&1 && command -v dpkg-query >/dev/null 2>&1; then
    local packages=()
    while read -r name kind debian brew; do
      [ -n "$name" ] && packages+=("$debian")
    done <<<"$KAVROLIN_TEST_NEEDS"
    ensure_packages "${packages[@]}"
  elif command -v brew >/dev/null 2>&1; then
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
  while read -r name kind debian brew; do
    [ -z "$name" ] && continue
    test_need_present "$name" "$kind" || missing+=("$name (Debian: $debian, Homebrew: $brew)")
  done <<<"$KAVROLIN_TEST_NEEDS"
  if ((${#missing[@]} > 0)); then
    echo "test.sh: missing, install them to run every suite:"
    printf '  %s\n' "${missing[@]}"
  fi
}
