"""Runs a macOS x86-64 program on x86-64 Linux, as a process of its own:
its code under a CPU emulator, its libSystem calls carried out here.

Called by scripts/macos_run.sh, with Debian's /usr/bin/python3 -I -S:

    macos_run.py SIGIGN ALLOC_FAIL ENV_COUNT ENV... PROGRAM ARG...

SIGIGN is the caller's mask of ignored signals (hexadecimal, as in
/proc/PID/status), ALLOC_FAIL 1 to make chosen allocations fail as the
Linux tests do, ENV_COUNT and ENV... the caller's environment exactly as it
came (the shell that starts this adds variables to its own). The guest gets
ARG... with PROGRAM as argv[0].

Status: the guest's, or death by the guest's signal; 70 with one line on
standard error when the run cannot go on faithfully (a loud stop).
"""

import os
import signal
import sys

IMPLEMENTATION_DIR = os.path.dirname(os.path.abspath(__file__))
EXIT_STOP = 70
EXIT_SKIP = 77


def _say(line):
    try:
        os.write(2, line.encode("utf-8", "replace") + b"\n")
    except OSError:
        pass  # no standard error to say it on: the status still tells


def restore_signals(ignored_mask):
    """Sets every signal as the caller had it: ignored where it was, else
    the default action. Python changed some at start."""
    for number in range(1, signal.NSIG):
        if number in (signal.SIGKILL, signal.SIGSTOP):
            continue
        action = signal.SIG_IGN if ignored_mask >> (number - 1) & 1 else signal.SIG_DFL
        try:
            signal.signal(number, action)
        except (OSError, ValueError, RuntimeError):
            pass  # signals the C library keeps for itself


def die_by(signum):
    """Ends this process by `signum`, as the native program would end."""
    signal.signal(signum, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [signum])
    os.kill(os.getpid(), signum)
    os._exit(128 + signum)


def address_space_limit():
    """Names the caller's limit on the address space or the data of this
    process, or returns None when there is none. The emulator reserves far
    more address space than the program would (its translation buffer
    alone is a gigabyte, and where it cannot have that it prints a line and
    exits with status 1), and the program's own use of memory is not this
    process's: such a limit cannot be honoured."""
    import resource
    for name in ("RLIMIT_AS", "RLIMIT_DATA"):
        soft, _hard = resource.getrlimit(getattr(resource, name))
        if soft != resource.RLIM_INFINITY:
            return "%d bytes (%s)" % (soft, name)
    return None


class AllocFail:
    """Makes chosen calls of the program's own operator new fail as the
    Linux tests' allocation shim does, from the guest's environment:
    KAVROLIN_ALLOC_FAIL_AT=N fails the N-th, counted from 1;
    KAVROLIN_ALLOC_FAIL_FROM=1 fails every one from the N-th on;
    KAVROLIN_ALLOC_COUNT_FILE=P gets "allocations A failed F" at exit.

    A chosen call's first malloc (or aligned_alloc) returns NULL, so that
    the new-handler runs; its later tries fail too only with FAIL_FROM."""

    NAMES = ("_Znwm", "_ZnwmSt11align_val_t")

    def __init__(self, environment, image):
        def number(text):
            return int(text) if text and text.isdigit() else 0

        self.fail_at = number(environment.get(b"KAVROLIN_ALLOC_FAIL_AT"))
        self.fail_from = number(environment.get(b"KAVROLIN_ALLOC_FAIL_FROM")) == 1
        self.count_file = environment.get(b"KAVROLIN_ALLOC_COUNT_FILE")
        self.allocations = 0
        self.failures = 0
        self.chosen = False
        self.tries = 0
        self.ranges = []
        for name in self.NAMES:
            address = image.symbols.get("_" + name)
            if address is not None:
                self.ranges.append((address, image.symbol_end(address) or address + 1))
        if not self.ranges:
            import guest
            raise guest.Stop("has no operator new of its own, whose calls --alloc-fail "
                             "counts")

    def install(self, cpu):
        import engine

        def on_entry(_uc, _address, _size, _data):
            self.allocations += 1
            current = self.allocations
            self.chosen = self.fail_at > 0 and (
                current == self.fail_at or (self.fail_from and current > self.fail_at))
            if self.chosen:
                self.failures += 1
            self.tries = 0

        for start, _end in self.ranges:
            cpu.hook(engine.UC.UC_HOOK_CODE, on_entry, engine.CODE_CB, start, start)

    def should_fail(self, return_address):
        if not any(start <= return_address < end for start, end in self.ranges):
            return False
        self.tries += 1
        return self.chosen and (self.tries == 1 or self.fail_from)

    def write_count(self):
        if not self.count_file:
            return
        line = b"allocations %d failed %d\n" % (self.allocations, self.failures)
        try:
            fd = os.open(self.count_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC
                         | os.O_CLOEXEC, 0o644)
        except OSError:
            return
        try:
            os.write(fd, line)
        except OSError:
            pass
        os.close(fd)


def main(argv):
    args = argv[1:]
    dropped = set()
    # A test-only option, never passed by scripts/macos_run.sh: the run goes
    # on without the named import's implementation.
    while args and args[0].startswith("--drop-import="):
        dropped.add(args.pop(0).partition("=")[2])
    ignored = int(args[0], 16)
    alloc_fail = args[1] == "1"
    env_count = int(args[2])
    environment = [os.fsencode(item) for item in args[3:3 + env_count]]
    guest_argv = [os.fsencode(item) for item in args[3 + env_count:]]
    program = guest_argv[0]
    name = os.path.basename(program).decode("utf-8", "replace")

    sys.path.insert(0, IMPLEMENTATION_DIR)
    try:
        import engine
    except Exception as error:  # the emulator is missing: a skip, not a fault
        _say("macos_run: %s is missing" % (error,))
        return EXIT_SKIP
    import guest as guest_module
    import libsystem
    import macho
    import unwind

    try:
        image = macho.MachO.load(program)
    except OSError as error:
        _say("macos_run: cannot read %s: %s" % (os.fsdecode(program), error.strerror))
        return EXIT_SKIP if error.errno == 2 else EXIT_STOP
    except (macho.FormatError, ValueError, IndexError, KeyError) as error:
        _say("macos_run: %s is not a program this runner loads: %s" % (name, error))
        return EXIT_STOP

    limit = address_space_limit()
    if limit is not None:
        _say("macos_run: %s cannot be emulated under a limit of %s on its address space"
             % (name, limit))
        return EXIT_STOP

    env_map = {}
    for item in environment:
        key, sep, value = item.partition(b"=")
        if sep:
            env_map.setdefault(key, value)

    try:
        guest = guest_module.Guest(image, program, guest_argv, environment)
        fail = AllocFail(env_map, image) if alloc_fail else None
        system = libsystem.LibSystem(guest, fail)
        unwinder = unwind.Unwinder(guest, image)
        implementations = dict(system.implementations)
        implementations.update(unwinder.implementations())
        for refused, why in system.refusals.items():
            implementations[refused] = _refusal(guest_module, refused, why)
        for removed in dropped:
            implementations.pop(removed, None)
        guest.bind_imports(implementations, system.data_symbols())
        if fail is not None:
            fail.install(guest.cpu)
        restore_signals(ignored)
        try:
            status = guest.start_main()
        except guest_module.Exit as ending:
            status = ending.status
        # exit() runs the handlers last registered first, then the
        # allocation shim's count report, which the shim registers first.
        system.run_atexit()
        if fail is not None:
            fail.write_count()
        return status & 0xFF
    except guest_module.Exit as ending:  # exit() again, from a handler
        return ending.status
    except guest_module.Die as death:
        die_by(death.signum)
    except guest_module.Stop as stop:
        _say("macos_run: %s %s" % (name, stop))
    except engine.GuestFault:
        die_by(signal.SIGSEGV)
    except Exception as error:  # a fault of the runner: stop, never guess
        _say("macos_run: %s stopped on a fault of this runner: %s: %s"
             % (name, type(error).__name__, error))
    return EXIT_STOP


def _refusal(guest_module, symbol, why):
    def refuse(_args):
        if why is None:
            raise guest_module.Stop("calls %s, which this runner does not provide" % symbol)
        raise guest_module.Stop("calls %s, which %s" % (symbol, why))
    return refuse


if __name__ == "__main__":
    os._exit(main(sys.argv))
