#!/usr/bin/env python3
"""Makes, and checks, the start-up layout: cmake/startup_symbols.txt.

The list names the functions and data that a banner run of the static
program touches, in the order of their first touch, for the linker to lay
out together (lld's --symbol-ordering-file). It is made from two banner
runs of the built program, one in a directory whose txt/banner.txt is the
given banner, one in a directory without it: each run once under gdb, with
a breakpoint at the start of every function of the program that is taken
out at its first hit (the functions, in the order they are first entered,
on the processor that runs them), and once under valgrind's lackey tool,
which traces every load and store (the data, in the order of first touch).
Each address is named by the symbols of the program that hold it (nm).

    python3 tools/startup_symbols.py write PROGRAM BANNER [OUTPUT]
    python3 tools/startup_symbols.py check PROGRAM BANNER LIST OBJECTS...

`write` writes the list (to OUTPUT, or standard output). PROGRAM is the
static program of the Release build linked by lld, as the release preset
makes it (build/release/kavrolin); BANNER is the sample txt/banner.txt.

`check` fails (exit status 1, naming each fault) when a name of LIST is not
a symbol of PROGRAM, when a function of the project's own code (defined in
OBJECTS: the program's library and main's object) that a banner run
executes is missing from LIST, or when LIST names one that no banner run
executes. It skips (exit status 77, one line saying why) where gdb, nm or
readelf is missing or cannot run the program, or where PROGRAM was built by
another compiler or linker than the ones the list records, whose inlining
decides which functions exist.

The C library picks the variant of a string function for the processor at
start-up (an IFUNC), so every variant of a function that a run calls is
listed with the one it took, and the list is the same on every processor
of the kind; names that only another kind of processor runs (the cache
set-up of another maker) are not listed.
"""

import bisect
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

# The suffixes of string functions for AVX2 and AVX-512 (EVEX).
MODERN_VARIANT = re.compile(r"_(avx|avx2|evex|avx512)(_|$)")

HEADER = """\
# The functions and data that a run of the banner runs and touches, in the
# order of their first touch, for the linker to lay out together (lld's
# --symbol-ordering-file): the first touch of a page of the program costs a
# page fault at every run, and the kernel maps a whole 64 KiB neighbourhood
# of cached file pages at each, so the start-up code gathered in a few such
# neighbourhoods costs a few faults where spread over the whole binary it
# costs one for nearly every 64 KiB of code.
#
# Written by tools/startup_symbols.py from runs of the release preset's
# program under gdb and valgrind, with and without txt/banner.txt; do not
# edit it.
# After a change of the code that a banner run executes, write it again
# from the root (the test layout.startup_symbols says when):
#
#   cmake --workflow --preset release
#   python3 tools/startup_symbols.py write build/release/kavrolin \\
#     txt/banner.txt cmake/startup_symbols.txt
#
# The program was built by:
"""
BUILT_BY = "#   "


class Skip(Exception):
    pass


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True,
                          text=True, **kwargs).stdout


def need(tool):
    if shutil.which(tool) is None:
        raise Skip(f"{tool} is not installed")


def built_by(program):
    """The compiler and linker notes of `program` (its .comment section)."""
    need("readelf")
    notes = []
    for line in run(["readelf", "-p", ".comment", program]).splitlines():
        start = line.find("]")
        if line.lstrip().startswith("[") and start >= 0:
            note = line[start + 1:].strip()
            if note and note not in notes:
                notes.append(note)
    return notes


class Symbols:
    """The defined symbols of a program with their addresses and sizes."""

    def __init__(self, program):
        need("nm")
        self.starts = []
        self.entries = []  # (start, end, name, type)
        self.names = set()
        self.ifuncs = set()
        self.text = []  # names of functions, in address order
        self.aliases = {}  # start -> every name that starts there
        self.functions = {}  # start of each function -> its names
        self.sized = set()  # names with a size
        for line in run(["nm", "--defined-only", "-n", "-S",
                         program]).splitlines():
            fields = line.split()
            if len(fields) == 3:
                # No size: the start-up code in assembly (_init, frame_dummy).
                start, kind, name = fields
                self.names.add(name)
                if kind in "tTwW":
                    start = int(start, 16)
                    self.aliases.setdefault(start, []).append(name)
                    self.functions.setdefault(start, []).append(name)
                continue
            if len(fields) != 4:
                continue
            start, size, kind, name = fields
            self.names.add(name)
            start, size = int(start, 16), int(size, 16)
            if kind in "iI":
                self.ifuncs.add(name)
            self.aliases.setdefault(start, []).append(name)
            if kind in "tTiIwW":
                self.text.append(name)
                self.functions.setdefault(start, []).append(name)
            if size == 0:
                continue
            self.sized.add(name)
            self.starts.append(start)
            self.entries.append((start, start + size, name, kind))

    def name_of(self, address):
        k = bisect.bisect_right(self.starts, address) - 1
        # Symbols may nest (an alias inside a larger object); the nearest
        # start that holds the address names it.
        while k >= 0 and self.starts[k] > address - (1 << 20):
            start, end, name, _ = self.entries[k]
            if start <= address < end:
                return name
            k -= 1
        return None

    def names_of_function(self, start):
        """The names of the function at `start`: those with a size where it
        has one, so that the markers that the linker puts at the same
        address (__preinit_array_start) are left out."""
        names = self.functions[start]
        sized = [name for name in names if name in self.sized]
        return sized or names

    def variants(self, name):
        """The variants for processors with AVX2 or AVX-512 (those of the
        last ten years) of the IFUNC function whose variant `name` is:
        __memchr_evex beside __memchr_avx2. Those for older processors and
        for transactional memory are left out, since laid out among the rest
        they would spread it over more pages."""
        if not name.startswith("__"):
            return []
        cut = name.find("_", 2)
        while cut > 0:
            base = name[2:cut]
            if base in self.ifuncs:
                prefix = "__" + base + "_"
                return sorted(n for n in self.text if n.startswith(prefix)
                        and MODERN_VARIANT.search(n[len(prefix) - 1:])
                        and not n.endswith("_rtm"))
            cut = name.find("_", cut + 1)
        return []


def banner_runs(banner):
    """Yields the two directories of the banner runs: one whose
    txt/banner.txt is `banner`, one without it."""
    with tempfile.TemporaryDirectory() as scratch:
        for with_banner in (True, False):
            directory = os.path.join(scratch,
                                     "banner" if with_banner else "none")
            os.makedirs(os.path.join(directory, "txt"))
            if with_banner:
                shutil.copyfile(banner,
                                os.path.join(directory, "txt", "banner.txt"))
            yield directory


# Run by gdb: stops at the first entry of every function of the program
# (the breakpoints are temporary), and writes the addresses in that order.
GDB_SCRIPT = """\
import gdb
gdb.execute("set pagination off")
gdb.execute("set confirm off")
# The program gets the environment of the tool alone, not gdb's additions.
gdb.execute("unset environment LINES")
gdb.execute("unset environment COLUMNS")
with open(ADDRESSES) as lines:
    for line in lines:
        gdb.Breakpoint("*0x" + line.strip(), internal=True, temporary=True)
hits = []
gdb.execute("run < /dev/null > /dev/null", to_string=True)
while True:
    try:
        hits.append(gdb.selected_frame().pc())
        gdb.execute("continue", to_string=True)
    except gdb.error:
        break
with open(HITS, "w") as out:
    out.write("".join("%x\\n" % pc for pc in hits))
"""


def entered_functions(program, banner, symbols):
    """The starts of the functions that the banner runs enter, in the order
    of their first entry."""
    need("gdb")
    program = os.path.abspath(program)
    order = []
    seen = set()
    with tempfile.TemporaryDirectory() as scratch:
        addresses = os.path.join(scratch, "addresses")
        hits = os.path.join(scratch, "hits")
        script = os.path.join(scratch, "entries.py")
        with open(addresses, "w", encoding="ascii") as out:
            out.write("".join(f"{start:x}\n" for start in symbols.functions))
        with open(script, "w", encoding="ascii") as out:
            out.write(f"ADDRESSES = {addresses!r}\nHITS = {hits!r}\n"
                      + GDB_SCRIPT)
        for directory in banner_runs(banner):
            if os.path.exists(hits):
                os.remove(hits)
            subprocess.run(["gdb", "-batch", "-nx", "-x", script, program],
                           cwd=directory, env={"PATH": os.environ["PATH"]},
                           stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            if not os.path.exists(hits):
                raise Skip("gdb could not run the program (no ptrace?)")
            with open(hits, encoding="ascii") as lines:
                for line in lines:
                    start = int(line, 16)
                    if start in symbols.functions and start not in seen:
                        seen.add(start)
                        order.append(start)
    if not order:
        raise Skip("gdb stopped in no function of the program")
    return order


def touched_data(program, banner, symbols):
    """The names of the data that the banner runs load or store: first those
    they store to, then those they only load, each in the order of first
    touch. A page of data costs a fault at its first load and one more at
    its first store after it, so the data written are kept apart from the
    data only read."""
    need("valgrind")
    program = os.path.abspath(program)
    order = []
    seen = set()
    stored = set()
    stored_first = set()
    text = set(symbols.text)
    with tempfile.TemporaryDirectory() as scratch:
        trace = os.path.join(scratch, "trace")
        for directory in banner_runs(banner):
            subprocess.run(
                ["valgrind", "--tool=lackey", "--trace-mem=yes",
                 "--log-file=" + trace, program],
                cwd=directory, check=True, stdout=subprocess.DEVNULL,
                stdin=subprocess.DEVNULL, env={"PATH": os.environ["PATH"]})
            with open(trace, encoding="ascii", errors="replace") as lines:
                for line in lines:
                    if line[:2] not in (" L", " S", " M"):
                        continue
                    name = symbols.name_of(int(line[3:].split(",")[0], 16))
                    if name is None or name in text:
                        continue
                    if name not in seen:
                        seen.add(name)
                        order.append(name)
                        if line[:2] != " L":
                            stored_first.add(name)
                    if line[:2] != " L":
                        stored.add(name)
    return ([name for name in order if name in stored_first]
            + [name for name in order
               if name in stored and name not in stored_first]
            + [name for name in order if name not in stored])


def layout(program, banner):
    symbols = Symbols(program)
    names = []
    listed = set()

    def add(name):
        if name not in listed:
            listed.add(name)
            names.append(name)

    for start in entered_functions(program, banner, symbols):
        for name in symbols.names_of_function(start):
            add(name)
        names_here = symbols.names_of_function(start)
        # A resolver runs for every IFUNC at start-up; only the variants
        # that the run calls bring their kin.
        if any(name in symbols.ifuncs for name in names_here):
            continue
        for name in names_here:
            for variant in symbols.variants(name):
                add(variant)
    for name in touched_data(program, banner, symbols):
        add(name)
    return names


def write(program, banner, output):
    text = HEADER
    for note in built_by(program):
        text += BUILT_BY + note + "\n"
    text += "".join(name + "\n" for name in layout(program, banner))
    if output is None:
        sys.stdout.write(text)
    else:
        with open(output, "w", encoding="utf-8") as out:
            out.write(text)


def read_list(path):
    notes = []
    names = []
    in_notes = False
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line == "# The program was built by:":
                in_notes = True
            elif line.startswith("#"):
                if in_notes and line.startswith(BUILT_BY):
                    notes.append(line[len(BUILT_BY):])
            elif line:
                names.append(line)
    return notes, names


def project_functions(objects):
    need("nm")
    names = set()
    for path in objects:
        for line in run(["nm", "--defined-only", path]).splitlines():
            fields = line.split()
            if len(fields) == 3 and fields[1] in "tTwW":
                names.add(fields[2])
    return names


def check(program, banner, list_path, objects):
    notes, names = read_list(list_path)
    program_notes = built_by(program)
    if notes != program_notes:
        raise Skip("the list was made from a program built by "
                   + "; ".join(notes) + ", and this one was built by "
                   + "; ".join(program_notes))
    symbols = Symbols(program)
    faults = []
    for name in names:
        if name not in symbols.names:
            faults.append(f"listed, but not a symbol of the program: {name}")
    entered = entered_functions(program, banner, symbols)
    executed = {name for start in entered for name in symbols.functions[start]}
    own = project_functions(objects) & set(symbols.text)
    listed = set(names)
    for name in sorted((own & executed) - listed):
        faults.append(f"run by a banner run, but not listed: {name}")
    for name in sorted((own & listed) - executed):
        faults.append(f"listed, but run by no banner run: {name}")
    for fault in faults:
        print(fault)
    if faults:
        print("write the list again: python3 tools/startup_symbols.py write "
              "build/release/kavrolin txt/banner.txt "
              "cmake/startup_symbols.txt")
        return 1
    print(f"{len(names)} names, all in the program; the "
          f"{len(own & executed)} functions of the project's own code that "
          "a banner run executes are listed, and no other")
    return 0


def main(argv):
    try:
        if len(argv) in (4, 5) and argv[1] == "write":
            write(argv[2], argv[3], argv[4] if len(argv) == 5 else None)
            return 0
        if len(argv) >= 6 and argv[1] == "check":
            return check(argv[2], argv[3], argv[4], argv[5:])
    except Skip as reason:
        print(f"SKIP: {reason}")
        return SKIP
    sys.stderr.write(__doc__.split("\n\n")[2] + "\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
