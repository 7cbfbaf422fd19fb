# shellcheck shell=bash
# The helpers that the bash test scripts of this directory share. A script
# sources it right after its `set -u`, from beside itself:
#
#   # shellcheck source-path=SCRIPTDIR source=lib.sh
#   source "${BASH_SOURCE[0]%"${BASH_SOURCE[0]##*/}"}./lib.sh"
#
# that is, its own name with "./lib.sh" in place of the file name (./lib.sh
# where bash was given the name without a directory). It runs no program to
# find it, since the scripts may start with a PATH that lacks dirname.
#
# It sets `here` to that directory (tools_path.sh, cases.txt and the other
# scripts are there) and the counts passed, failed and skipped to 0. Each
# check adds to one count, through pass, fail, check or run, or skip and have
# for one that cannot run here; finish, the script's last line, prints the
# counts and gives its exit status. A failed check shows as a line
# "FAIL: NAME" with what follows it indented, a skipped one as a line
# "SKIP: REASON", which scripts/test.sh collects.

# The directory of the scripts, as the sourcing one was named: "DIR" for
# DIR/./lib.sh, "." for ./lib.sh.
# shellcheck disable=SC2034 # for the scripts that source this
here=${BASH_SOURCE[0]%/*}
here=${here%/.}
passed=0
failed=0
skipped=0

# Prints PATH absolute, taken from the working directory where it is
# relative: absolute PATH
absolute() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$PWD/$1" ;;
  esac
}

# Counts a check that passed.
pass() {
  passed=$((passed + 1))
}

# Counts a check that failed and names it: fail NAME. What the caller prints
# after it, indented, says why.
fail() {
  failed=$((failed + 1))
  printf 'FAIL: %s\n' "$1"
}

# Counts a check that cannot run here and says why: skip REASON.
skip() {
  skipped=$((skipped + 1))
  printf 'SKIP: %s\n' "$1"
}

# Succeeds when the program TOOL is on PATH; otherwise skips, saying that it
# is not installed and, where given, which checks are skipped with it:
# have TOOL [CHECKS]
have() {
  command -v "$1" >/dev/null && return 0
  skip "$1 is not installed${2:+: $2}"
  return 1
}

# Compares one result: check NAME WANT GOT. Where they differ, it fails
# showing both (in brackets, so that an empty one and blanks show) and
# returns 1.
check() {
  if [[ $2 == "$3" ]]; then
    pass
    return 0
  fi
  fail "$1"
  printf '  want: [%s]\n  got:  [%s]\n' "$2" "$3"
  return 1
}

# Runs one check, COMMAND..., its standard output and error into $tmp/out
# (tmp is the script's scratch directory) and shown indented only when it
# fails; returns its status: run NAME COMMAND...
run() {
  local name=$1
  shift
  # shellcheck disable=SC2154 # tmp is the sourcing script's
  if "$@" >"$tmp/out" 2>&1; then
    pass
    return 0
  fi
  fail "$name"
  sed 's/^/  /' "$tmp/out"
  return 1
}

# Prints the counts and exits with status 1 when a check failed, otherwise
# with 77 (skipped) when one was skipped; otherwise it returns 0, the status
# of the script that it ends.
finish() {
  echo "$passed passed, $failed failed, $skipped skipped"
  ((failed == 0)) || exit 1
  ((skipped == 0)) || exit 77
}
