#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over every C++ source of the
# tree, side by side, on the compile commands of a configured build
# (build/clang by default, which scripts/test.sh has built); any finding
# fails. Exits with status 77 where clang-tidy is missing.
#
#   scripts/clang_tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/clang}

if ! command -v clang-tidy >/dev/null; then
  echo "clang_tidy.sh: skipping clang-tidy: clang-tidy not found"
  exit 77
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "clang_tidy.sh: no $build/compile_commands.json; configure $build first" >&2
  exit 1
fi

# The sources that the build compiles (the fuzz targets' own mains are built
# only by the fuzz preset and hold nothing else to check).
sources=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  grep -v -e '/_deps/' -e "/$(basename "$build")/" | sort -u)
count=$(echo "$sources" | wc -l | tr -d ' ')
echo "clang-tidy: $count sources"
jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
# A finding is an error (WarningsAsErrors), so xargs fails when any file has
# one; the counts of warnings in the system headers, left unshown, are
# dropped from the output.
# shellcheck disable=SC2016  # the inner bash expands $0 and $1
echo "$sources" | xargs -P "$jobs" -n 1 bash -c 'set -o pipefail
  clang-tidy -quiet -p "$0" "$1" 2>&1 | sed "/^[0-9]* warnings\{0,1\} generated\.$/d"' "$build"
echo "clang-tidy: no findings"
