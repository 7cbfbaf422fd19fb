#!/usr/bin/env bash
# Builds and runs every test of the project. Installs the Debian packages the
# tests need when they are missing, so that a fresh machine can run it as is.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/ensure_packages.sh

ensure_packages cmake ninja-build g++ clang libgtest-dev libbenchmark-dev \
  libicu-dev libclang-rt-14-dev zsh fish mandoc bash-completion man-db \
  pkg-config dpkg-dev

cmake --workflow --preset dev
cmake --workflow --preset clang
cmake --workflow --preset asan

# Each libFuzzer target for a bounded time (KAVROLIN_FUZZ_SECONDS, 60 by
# default); any finding fails the run.
bash fuzz/run.sh
