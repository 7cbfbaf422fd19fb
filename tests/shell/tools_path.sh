#!/bin/sh
# Makes DIR a directory of symbolic links to the programs TOOL..., each as
# found on the PATH this runs with. A test then sets PATH to DIR (after the
# directory holding its own kavrolin) and replaces the PATH it inherited: it
# sees the tools it names and nothing else, not an installed kavrolin nor
# anything else that sits in a directory of that PATH.
#
#   sh tools_path.sh DIR TOOL...
#
# A tool that is not installed gets no link, so that the test meets the same
# as on a system without it (and skips or fails as it would there). A name
# that is no program here (a builtin of sh, say) is an error: the test would
# find nothing under it. python3 may be a wrapper that picks an interpreter
# by the PATH (pyenv's, say), so its link goes to the interpreter it runs.
set -eu
dir=$1
shift
mkdir -p "$dir"
for tool in "$@"; do
  [ -e "$dir/$tool" ] && continue
  path=$(command -v "$tool") || continue
  if [ "$tool" = python3 ]; then
    path=$("$path" -c 'import sys; print(sys.executable)' 2>/dev/null) ||
      continue
  fi
  case $path in
    /*) ln -s "$path" "$dir/$tool" ;;
    *)
      echo "tools_path.sh: $tool is no program on PATH ($path)" >&2
      exit 1
      ;;
  esac
done
