#!/usr/bin/env bash
# Builds and runs every test of the project. Installs the Debian packages the
# tests need when they are missing, so that a fresh machine can run it as is.
set -euo pipefail
cd "$(dirname "$0")/.."

# Installs the named Debian packages that are not installed yet; quick when
# all of them are there.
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

ensure_packages cmake ninja-build g++ clang libgtest-dev libbenchmark-dev \
  libicu-dev zsh fish mandoc bash-completion man-db pkg-config dpkg-dev

cmake --workflow --preset dev
cmake --workflow --preset clang
cmake --workflow --preset asan

# Each libFuzzer target for a bounded time (KAVROLIN_FUZZ_SECONDS, 60 by
# default); any finding fails the run.
ensure_packages libclang-rt-14-dev
bash fuzz/run.sh
