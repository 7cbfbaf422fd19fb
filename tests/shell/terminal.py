#!/usr/bin/env python3
"""Runs a command with its standard output on a terminal.

    python3 terminal.py COMMAND [ARGUMENT...]

The command's standard output is a new pseudo-terminal, its standard input
/dev/null and its standard error this script's. What the command writes to
the terminal is copied to this script's standard output byte for byte: the
terminal is in raw mode, so it adds no carriage return before a line feed.
The exit status is the command's (128 + N when signal N ended it).
"""

import os
import subprocess
import sys
import tty


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: terminal.py COMMAND [ARGUMENT...]\n")
        return 2
    master, slave = os.openpty()
    tty.setraw(slave)
    with open(os.devnull, "rb") as null:
        child = subprocess.Popen(argv[1:], stdin=null, stdout=slave)
    os.close(slave)
    out = sys.stdout.buffer
    while True:
        try:
            data = os.read(master, 65536)
        except OSError:  # Linux: every writer has closed the terminal
            break
        if not data:  # the BSDs and macOS
            break
        out.write(data)
    out.flush()
    status = child.wait()
    return 128 - status if status < 0 else status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
