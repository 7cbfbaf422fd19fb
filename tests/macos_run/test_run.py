"""The runner as a process: loud stops, the signals a guest dies by, its
descriptors, a broken pipe and a full non-blocking one."""

import fcntl
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import support

NAME = "kavrolin"


def patched_program(directory, code):
    """Copies the program into `directory` with `code` at the start of main;
    returns the copy's path."""
    import macho
    image = macho.MachO.load(support.macho_path())
    text = [s for s in image.segments if s.name == "__TEXT"][0]
    offset = text.fileoff + image.entryoff
    data = bytearray(image.data)
    data[offset:offset + len(code)] = code
    path = os.path.join(directory, NAME)
    with open(path, "wb") as handle:
        handle.write(data)
    return path


def run_runner(program, args, dropped=(), env=None, alloc_fail=False, **kwargs):
    """Runs tools/macos/macos_run.py itself, with its test-only option that
    drops imports' implementations; no ignored signals."""
    command = [support.PYTHON, "-I", "-S", "-B", support.RUNNER]
    command += ["--drop-import=" + name for name in dropped]
    environment = [] if env is None else ["%s=%s" % item for item in env.items()]
    command += ["0", "1" if alloc_fail else "0", str(len(environment))] + environment
    command += [program] + list(args)
    return support.run(command, **kwargs)


def wait_for_syscall(process, numbers, limit=20.0):
    """Waits until `process` sleeps in one of the system calls `numbers`;
    returns whether it did before it ended and within `limit` seconds."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline and process.poll() is None:
        try:
            with open("/proc/%d/syscall" % process.pid) as handle:
                fields = handle.read().split()
        except OSError:
            return False
        if fields and fields[0].isdigit() and int(fields[0]) in numbers:
            return True
        time.sleep(0.01)
    return False


SYS_WRITE, SYS_POLL, SYS_PPOLL = 1, 7, 271


@support.needs_unicorn
@support.needs_macho
@support.needs_bash
class LoudStopTest(unittest.TestCase):
    def test_a_missing_import_stops_the_run_naming_it(self):
        cases = [
            # dropped import, arguments, working directory, failing allocation
            ("write", ["--help"], None, None),
            ("open", [], support.ROOT, None),
            ("fstat$INODE64", [], support.ROOT, None),
            ("getenv", ["__complete", ""], None, None),
            # Only a throw calls it: the first allocation fails.
            ("_Unwind_RaiseException", ["--help"], None, "1"),
        ]
        for dropped, args, cwd, fail_at in cases:
            with self.subTest(dropped=dropped):
                env = {"KAVROLIN_ALLOC_FAIL_AT": fail_at} if fail_at else None
                result = run_runner(support.macho_path(), args, [dropped], env=env,
                                    alloc_fail=fail_at is not None, cwd=cwd)
                self.assertEqual(result.returncode, 70)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(
                    result.stderr,
                    ("macos_run: %s calls %s, which this runner does not provide\n"
                     % (NAME, dropped)).encode())

    def test_an_address_space_limit_stops_the_run(self):
        import resource

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (512 << 20, 512 << 20))

        result = support.run(["/bin/bash", support.RUN_SCRIPT, support.macho_path(), "--help"],
                             preexec_fn=limit)
        self.assertEqual(result.returncode, 70)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr, b"macos_run: kavrolin cannot be emulated under a limit "
                                        b"of 536870912 bytes (RLIMIT_AS) on its address "
                                        b"space\n")

    def test_missing_program_is_a_skip(self):
        result = support.run(["/bin/bash", support.RUN_SCRIPT, "/nonexistent/kavrolin"])
        self.assertEqual(result.returncode, 77)
        self.assertEqual(result.stderr.count(b"\n"), 1)
        self.assertIn(b"/nonexistent/kavrolin is missing", result.stderr)

    def test_a_file_that_is_no_program_stops(self):
        with tempfile.NamedTemporaryFile() as handle:
            handle.write(b"#!/bin/sh\necho hello\n".ljust(64, b"#"))
            handle.flush()
            result = support.run(["/bin/bash", support.RUN_SCRIPT, handle.name])
        self.assertEqual(result.returncode, 70)
        self.assertRegex(result.stderr, rb"^macos_run: .* is not a program this runner "
                                        rb"loads: not a 64-bit Mach-O file .*\n$")


@support.needs_unicorn
@support.needs_macho
@support.needs_bash
class GuestFaultTest(unittest.TestCase):
    def test_faults_end_by_the_signal_macos_sends(self):
        cases = [
            ("ud2", b"\x0f\x0b", -signal.SIGILL),
            ("int3", b"\xcc", -signal.SIGTRAP),
            # movl $0, 0: the page at zero is never mapped
            ("null write", b"\xc7\x04\x25\x00\x00\x00\x00\x00\x00\x00\x00", -signal.SIGSEGV),
            # lea rax, [rip]; mov [rax], eax: the code is mapped read-only
            ("code write", b"\x48\x8d\x05\x00\x00\x00\x00\x89\x00", -signal.SIGBUS),
            # mov rax, [0x7f0000000000]: an address no mapping holds
            ("wild read", b"\x48\xa1" + (0x7E0000000000).to_bytes(8, "little"),
             -signal.SIGSEGV),
        ]
        with tempfile.TemporaryDirectory() as scratch:
            for name, code, status in cases:
                with self.subTest(fault=name):
                    program = patched_program(scratch, code)
                    result = support.run(["/bin/bash", support.RUN_SCRIPT, program])
                    self.assertEqual(result.returncode, status)
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(result.stderr, b"")

    def test_a_system_call_in_the_program_stops(self):
        with tempfile.TemporaryDirectory() as scratch:
            program = patched_program(scratch, b"\x0f\x05")
            result = support.run(["/bin/bash", support.RUN_SCRIPT, program])
        self.assertEqual(result.returncode, 70)
        self.assertEqual(result.stderr, b"macos_run: kavrolin executes a system call, "
                                        b"which this runner does not emulate\n")


@support.needs_unicorn
@support.needs_macho
@support.needs_bash
class StreamsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.help = support.run_macos(["--help"]).stdout

    def test_status_and_streams(self):
        help_text = self.help
        self.assertTrue(help_text.startswith(b"A longer description"))
        cases = [
            # args, stdout, expected stdout, stderr, status
            (["--help"], subprocess.PIPE, help_text, b"", 0),
            (["--help"], "/dev/full", None,
             b"write /dev/stdout: no space left on device\n", 0),
            (["--help"], "closed", None, b"write /dev/stdout: bad file descriptor\n", 0),
            (["--nope"], subprocess.PIPE, b"", None, 1),
        ]
        for args, stdout, expected, stderr, status in cases:
            with self.subTest(args=args, stdout=stdout):
                command = ["/bin/bash", support.RUN_SCRIPT, support.macho_path()] + args
                if stdout == "closed":
                    command = ["/bin/bash", "-c", 'exec "$@" >&-', "bash"] + command
                    stdout = subprocess.PIPE
                if stdout == "/dev/full":
                    with open("/dev/full", "wb") as full:
                        result = subprocess.run(command, stdout=full, stderr=subprocess.PIPE,
                                                env={}, timeout=support.RUN_TIMEOUT)
                else:
                    result = subprocess.run(command, stdout=stdout, stderr=subprocess.PIPE,
                                            env={}, timeout=support.RUN_TIMEOUT)
                self.assertEqual(result.returncode, status)
                if expected is not None:
                    self.assertEqual(result.stdout, expected)
                if stderr is not None:
                    self.assertEqual(result.stderr, stderr)
                else:
                    self.assertTrue(result.stderr.startswith(b"Error: unknown flag: --nope"))

    def test_broken_pipe(self):
        for ignored in (False, True):
            with self.subTest(sigpipe_ignored=ignored):
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    preexec = ((lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
                               if ignored else None)
                    result = subprocess.run(
                        ["/bin/bash", support.RUN_SCRIPT, support.macho_path(), "--help"],
                        stdout=writer, stderr=subprocess.PIPE, env={},
                        preexec_fn=preexec, timeout=support.RUN_TIMEOUT)
                finally:
                    os.close(writer)
                if ignored:
                    self.assertEqual(result.returncode, 0)
                    self.assertEqual(result.stderr, b"write /dev/stdout: broken pipe\n")
                else:
                    self.assertEqual(result.returncode, -signal.SIGPIPE)
                    self.assertEqual(result.stderr, b"")

    def blocked_run(self, nonblocking, syscalls, env=None, inspect=None):
        """Starts --help with standard output a full pipe; once the runner
        waits in one of `syscalls`, takes its descriptors (and what
        `inspect` makes of its process id), then drains the pipe and returns
        them with the run's outcome."""
        reader, writer = os.pipe()
        flags = fcntl.fcntl(writer, fcntl.F_GETFL)
        fcntl.fcntl(writer, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        filled = 0
        try:
            while True:
                filled += os.write(writer, b"\0" * 65536)
        except BlockingIOError:
            pass
        if not nonblocking:
            fcntl.fcntl(writer, fcntl.F_SETFL, flags)
        process = subprocess.Popen(
            ["/bin/bash", support.RUN_SCRIPT, support.macho_path(), "--help"],
            stdout=writer, stderr=subprocess.PIPE, env={} if env is None else env)
        os.close(writer)
        try:
            waited = wait_for_syscall(process, syscalls)
            descriptors = (sorted(int(fd) for fd in os.listdir("/proc/%d/fd" % process.pid))
                           if waited else None)
            if inspect is not None:
                self.inspected = inspect(process.pid) if waited else None
        finally:
            data = bytearray()
            while True:
                chunk = os.read(reader, 1 << 20)
                if not chunk:
                    break
                data += chunk
            os.close(reader)
            stderr = process.stderr.read()
            process.stderr.close()
            process.wait(timeout=support.RUN_TIMEOUT)
        return waited, descriptors, bytes(data[filled:]), stderr, process.returncode

    def test_the_runner_holds_no_descriptor_of_its_own(self):
        waited, descriptors, out, stderr, status = self.blocked_run(False, {SYS_WRITE})
        self.assertTrue(waited, "the run never waited in write")
        self.assertEqual(descriptors, [0, 1, 2])
        self.assertEqual((out, stderr, status), (self.help, b"", 0))

    def test_the_guest_gets_the_callers_environment_exactly(self):
        # bash adds SHLVL, _ and others to its own environment; the runner
        # hands the guest the one that macos_run.sh started with, which it
        # passes on its command line.
        env = {"A": "1", "EMPTY": "", "LINES": "two\nlines", "B": "b=c"}

        def command_line(pid):
            with open("/proc/%d/cmdline" % pid, "rb") as handle:
                return handle.read().split(b"\0")[:-1]

        waited, _fds, out, _err, status = self.blocked_run(False, {SYS_WRITE}, env=env,
                                                           inspect=command_line)
        self.assertTrue(waited, "the run never waited in write")
        self.assertEqual((out, status), (self.help, 0))
        args = self.inspected
        start = [a.endswith(b"/tools/macos/macos_run.py") for a in args].index(True) + 1
        count = int(args[start + 2])
        self.assertEqual(sorted(args[start + 3:start + 3 + count]),
                         sorted(("%s=%s" % item).encode() for item in env.items()))
        self.assertEqual(args[start + 3 + count:],
                         [support.macho_path().encode(), b"--help"])

    def test_a_full_non_blocking_pipe_is_waited_for(self):
        # write fails with EAGAIN, which the program must read as macOS's
        # 35, then it polls for room: the output comes whole.
        waited, _fds, out, stderr, status = self.blocked_run(True, {SYS_POLL, SYS_PPOLL})
        self.assertTrue(waited, "the run never waited in poll")
        self.assertEqual((out, stderr, status), (self.help, b"", 0))


@support.needs_unicorn
@support.needs_macho
@support.needs_bash
class EnvironmentTest(unittest.TestCase):
    def test_the_guest_reads_the_callers_variables(self):
        with tempfile.TemporaryDirectory() as scratch:
            debug = os.path.join(scratch, "debug")
            result = support.run_macos(["__complete", "--zz="],
                                       env={"BASH_COMP_DEBUG_FILE": debug})
            self.assertEqual(result.returncode, 0)
            with open(debug, "rb") as handle:
                self.assertEqual(handle.read(), b"[Debug] [Error] Subcommand 'kavrolin' "
                                                b"does not support flag 'zz'\n")
            self.assertEqual(os.stat(debug).st_mode & 0o777, 0o644 & ~_umask())
        # Without it, no file is made, and an empty environment is fine.
        result = support.run_macos(["__complete", "--zz="], env={})
        self.assertEqual(result.returncode, 0)

    def test_the_working_directory_is_the_callers(self):
        banner = support.run_macos([], cwd=support.ROOT)
        self.assertEqual(banner.returncode, 0)
        self.assertIn(b"\x1b[38;2;", banner.stdout)
        elsewhere = tempfile.mkdtemp()
        try:
            empty = support.run_macos([], cwd=elsewhere)
        finally:
            shutil.rmtree(elsewhere)
        self.assertEqual((empty.returncode, empty.stdout, empty.stderr), (0, b"", b""))


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


if __name__ == "__main__":
    unittest.main()
