#!/usr/bin/env bash
# Runs the macOS x86-64 program PROGRAM on x86-64 Linux, for tests: its
# code under a CPU emulator (Debian's libunicorn2, through python3-unicorn),
# its libSystem calls carried out on this machine's system calls with
# macOS's numbers and layouts (tools/macos/). The program is unchanged.
#
#   bash scripts/macos_run.sh [--alloc-fail] PROGRAM [ARGS...]
#
# The guest gets ARGS with PROGRAM as argv[0], exactly this script's
# environment, its working directory, its descriptors and its ignored
# signals. With --alloc-fail, the environment variables
# KAVROLIN_ALLOC_FAIL_AT, KAVROLIN_ALLOC_FAIL_FROM and
# KAVROLIN_ALLOC_COUNT_FILE make chosen calls of the program's operator new
# fail, as tests/support/alloc_fail_shim.cc does in the Linux tests.
#
# Status: the guest's, or death by the guest's signal; 70 and one line on
# standard error when the run meets what the runner does not provide (a
# loud stop); 77 and one line when python3-unicorn or PROGRAM is missing.

# No `set -e` and no subshells: nothing here may write to the guest's
# descriptors or change what the caller set up.
runner_dir=${BASH_SOURCE[0]%/*}
[ "$runner_dir" = "${BASH_SOURCE[0]}" ] && runner_dir=.
case $runner_dir in
  /*) ;;
  *) runner_dir=$PWD/$runner_dir ;;
esac
runner=$runner_dir/../tools/macos/macos_run.py
python=/usr/bin/python3

alloc_fail=0
if [ "${1-}" = --alloc-fail ]; then
  alloc_fail=1
  shift
fi
if [ $# -lt 1 ]; then
  echo "usage: macos_run.sh [--alloc-fail] PROGRAM [ARGS...]" >&2
  exit 2
fi
if [ ! -x "$python" ] || [ ! -f /usr/lib/python3/dist-packages/unicorn/unicorn_const.py ] ||
  [ ! -f /usr/lib/x86_64-linux-gnu/libunicorn.so.2 ]; then
  echo "macos_run.sh: python3-unicorn is missing (Debian: apt-get install python3-unicorn)" >&2
  exit 77
fi
if [ ! -f "$1" ]; then
  echo "macos_run.sh: $1 is missing (build it with: bash scripts/macos_build.sh)" >&2
  exit 77
fi

# Python changes SIGPIPE, SIGXFSZ and SIGINT as it starts: the caller's
# ignored signals are read here, where bash has kept them, and set back
# before the guest runs.
ignored=
if [ -r /proc/$$/status ] && [ -r /proc/$$/environ ]; then
  # Read whole in one call: a `read` a line seeks back after each line, and
  # the kernel makes the file anew at every seek, so that a field growing
  # by a digit between two reads would shift the lines under it.
  read -r -d '' status </proc/$$/status
  case $status in
    *$'\n'SigIgn:*)
      ignored=${status#*$'\n'SigIgn:}
      ignored=${ignored%%$'\n'*}
      ignored=${ignored//[[:space:]]/}
      ;;
  esac
  # bash has added variables of its own (SHLVL, _, ...) to its environment,
  # and Python may add more: the guest gets the environment this process
  # started with.
  mapfile -d '' environment </proc/$$/environ
fi
if [ -z "$ignored" ]; then
  echo "macos_run.sh: cannot read this process's signals and environment in /proc" >&2
  exit 70
fi
# The runner's compiled modules are kept under build/, out of the tree.
cache=$runner_dir/../build/macos_run-pycache
exec "$python" -I -S -X pycache_prefix="$cache" "$runner" "$ignored" "$alloc_fail" \
  "${#environment[@]}" "${environment[@]}" "$@"
