#!/usr/bin/env bash
# Checks every shell script of the repository with shellcheck at its default
# severity: the files named *.sh and *.bash and the CI entry point. The zsh and
# fish scripts are not shell scripts to shellcheck and stay out.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r file; do
    scripts+=("$file")
  done < <(git ls-files -- '*.sh' '*.bash' .ci/run)
else
  while IFS= read -r file; do
    scripts+=("$file")
  done < <(find . \( -path ./build -o -path '*/node_modules' \) -prune -o \
    -type f \( -name '*.sh' -o -name '*.bash' \) -print | sort)
  scripts+=(.ci/run)
fi
echo "shellcheck: ${#scripts[@]} scripts"
# -x follows the files they source; shellcheck takes .bash files for bash.
shellcheck -x "${scripts[@]}"
echo "shellcheck: no findings"
