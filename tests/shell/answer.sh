#!/bin/sh
# Stands in for kavrolin in the tests of the directive bits, which the program
# itself never sets: appends its arguments to $KAVROLIN_TEST_LOG as one line
# (each argument in brackets), answers with the content of the file
# $KAVROLIN_TEST_ANSWER (printf %b escapes) and writes a line to standard
# error, which no script may show.
for arg in "$@"; do
  printf '[%s]' "$arg"
done >>"$KAVROLIN_TEST_LOG"
echo >>"$KAVROLIN_TEST_LOG"
printf '%b' "$(cat "$KAVROLIN_TEST_ANSWER")"
echo "a message for people, never to be shown" >&2
