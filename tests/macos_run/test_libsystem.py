"""The libSystem functions, called as the guest calls them: argument
registers in, rax and the guest's errno out."""

import ctypes
import fcntl
import os
import struct
import tempfile
import unittest

import support


class FakeMemory:
    """Strings at made-up addresses, for the formatter."""

    def __init__(self):
        self.strings = {}

    def add(self, text):
        address = 0x1000 * (len(self.strings) + 1)
        self.strings[address] = text
        return address

    def cstring(self, address):
        return self.strings[address]


class Args:
    def __init__(self, values):
        self.values = list(values)

    def next_int(self):
        return self.values.pop(0)


@support.needs_unicorn
class PrintfTest(unittest.TestCase):
    def test_conversions_are_the_c_librarys(self):
        # Compared with this machine's snprintf, which makes these the same
        # way as macOS's.
        import libsystem
        libc = ctypes.CDLL(None)
        cases = [
            (b"plain text", []),
            (b"%d|%i|%5d|%-5d|%05d|%+d|% d", [-42, 7, 42, 42, 42, 3, 3]),
            (b"%u %x %X %#x %o %#o", [4000000000, 255, 255, 255, 8, 8]),
            (b"%ld %lu %lld %zu %zd %lx", [-(1 << 40), 1 << 63, -5, 1 << 40, -1, 1 << 40]),
            (b"%hhd %hd %hhu", [0x1FF, 0x18000, 0x1FF]),
            (b"%s|%10s|%-10s|%.3s|%*s|%.*s", [b"abc", b"abc", b"abc", b"abcdef", 6, b"ab",
                                               2, b"xyz"]),
            (b"%c%c %%", [ord("o"), ord("k")]),
            (b"%p", [0x1000ABC]),
            (b"%.0d|%.3d|%8.3d", [0, 5, -5]),
            (b"terminating due to uncaught exception of type %s: %s",
             [b"std::bad_alloc", b"std::bad_alloc"]),
        ]
        for fmt, values in cases:
            with self.subTest(fmt=fmt):
                memory = FakeMemory()
                ours = libsystem.format_printf(
                    memory, fmt, Args(memory.add(v) if isinstance(v, bytes) else v
                                      for v in values), "vfprintf")
                buffer = ctypes.create_string_buffer(256)
                c_args = [ctypes.c_char_p(v) if isinstance(v, bytes)
                          else ctypes.c_ulonglong(v & (1 << 64) - 1) for v in values]
                length = libc.snprintf(buffer, 256, fmt, *c_args)
                self.assertEqual(ours, buffer.raw[:length])

    def test_conversions_it_does_not_make_stop_the_run(self):
        import libsystem
        from guest import Stop
        for fmt in (b"%f", b"%e", b"%g", b"%a", b"%n", b"%ls", b"%lc", b"%Lf"):
            with self.subTest(fmt=fmt):
                with self.assertRaisesRegex(Stop, "conversion"):
                    libsystem.format_printf(FakeMemory(), fmt, Args([0]), "snprintf")


@support.needs_unicorn
@support.needs_macho
class CallsTest(unittest.TestCase):
    def setUp(self):
        import guest
        import libsystem
        import macho
        image = macho.MachO.load(support.macho_path())
        self.guest = guest.Guest(image, b"kavrolin", [b"kavrolin"], [b"A=1", b"B=two", b"A=3"])
        self.system = libsystem.LibSystem(self.guest)
        self.cpu = self.guest.cpu

    def call(self, name, *args):
        return self.system.implementations[name](list(args) + [0] * (7 - len(args)))

    def errno(self):
        return struct.unpack("<i", self.cpu.read(self.system.errno_addr, 4))[0]

    def string(self, text):
        address = self.call("malloc", len(text) + 1)
        self.cpu.write(address, text + b"\0")
        return address

    def test_allocation(self):
        first, second = self.call("malloc", 0), self.call("malloc", 0)
        self.assertNotEqual(first, 0)
        self.assertNotEqual(first, second)
        for size in (1, 24, 4096, 5 << 20):
            with self.subTest(size=size):
                address = self.call("malloc", size)
                self.assertEqual(address % 16, 0)
                self.cpu.write(address + size - 1, b"x")
        aligned = self.call("aligned_alloc", 1 << 16, 1 << 16)
        self.assertEqual(aligned % (1 << 16), 0)
        self.assertEqual(self.call("aligned_alloc", 24, 48), 0)
        self.assertEqual(self.errno(), 22)  # EINVAL
        mask = (1 << 64) - 1
        self.assertEqual(self.call("calloc", 1 << 62, 8), 0)
        self.assertEqual(self.errno(), 12)  # ENOMEM
        self.assertEqual(self.call("malloc", mask), 0)
        self.assertEqual(self.errno(), 12)

    def test_reuse_realloc_and_calloc(self):
        block = self.string(b"hello")
        self.call("free", block)
        again = self.call("calloc", 1, 6)
        self.assertEqual(again, block)  # the freed block, cleared
        self.assertEqual(self.cpu.read(again, 6), bytes(6))
        grown = self.call("realloc", self.string(b"keep me"), 3 << 20)
        self.assertEqual(self.cpu.read(grown, 8), b"keep me\0")
        shrunk = self.call("realloc", grown, 100)
        self.assertEqual(self.cpu.read(shrunk, 8), b"keep me\0")
        self.call("free", shrunk)
        self.call("free", 0)
        from guest import Stop
        with self.assertRaisesRegex(Stop, "free a pointer that was not allocated"):
            self.call("free", block + 16)

    def test_strings_and_environment(self):
        abc, abd, ab = self.string(b"abc"), self.string(b"abd"), self.string(b"ab")
        self.assertEqual(self.call("strlen", abc), 3)
        self.assertEqual(self.call("strcmp", abc, abc), 0)
        self.assertGreater(ctypes.c_int64(self.call("strcmp", abd, abc)).value, 0)
        self.assertLess(ctypes.c_int64(self.call("strcmp", ab, abc)).value, 0)
        self.assertEqual(self.call("strncmp", abc, abd, 2), 0)
        self.assertNotEqual(self.call("strncmp", abc, abd, 3), 0)
        self.assertEqual(self.call("memchr", abc, ord("c"), 3), abc + 2)
        self.assertEqual(self.call("memchr", abc, ord("c"), 2), 0)
        value = self.call("getenv", self.string(b"A"))
        self.assertEqual(self.cpu.cstring(value), b"1")  # the first of two
        self.assertEqual(self.cpu.cstring(self.call("getenv", self.string(b"B"))), b"two")
        self.assertEqual(self.call("getenv", self.string(b"C")), 0)
        self.assertEqual(self.cpu.cstring(self.call("strerror", 35)),
                         b"Resource temporarily unavailable")
        self.assertEqual(self.cpu.cstring(self.call("strerror", 999)),
                         b"Unknown error: 999")

    def test_files_report_macos_errno(self):
        with tempfile.TemporaryDirectory() as scratch:
            missing = self.string(os.path.join(scratch, "missing").encode())
            mask = (1 << 64) - 1
            self.assertEqual(self.call("open", missing, 0, 0), mask)
            self.assertEqual(self.errno(), 2)  # ENOENT
            directory = self.string(scratch.encode())
            self.assertEqual(self.call("open", directory, 1, 0), mask)  # O_WRONLY
            self.assertEqual(self.errno(), 21)  # EISDIR
            path = os.path.join(scratch, "made")
            # O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, as macOS numbers them
            fd = self.call("open", self.string(path.encode()), 0x1 | 0x200 | 0x800 | 0x1000000,
                           0o600)
            try:
                self.assertGreaterEqual(fd, 0)
                self.assertTrue(fcntl.fcntl(fd, fcntl.F_GETFD) & fcntl.FD_CLOEXEC)
                text = self.string(b"12345")
                self.assertEqual(self.call("write", fd, text, 5), 5)
                stat = self.call("malloc", 144)
                self.assertEqual(self.call("fstat$INODE64", fd, stat), 0)
                self.assertEqual(struct.unpack_from("<q", self.cpu.read(stat + 96, 8))[0], 5)
                umask = os.umask(0)
                os.umask(umask)
                self.assertEqual(struct.unpack_from("<H", self.cpu.read(stat + 4, 2))[0],
                                 0o100000 | (0o600 & ~umask))
            finally:
                self.assertEqual(self.call("close", fd), 0)
            self.assertEqual(self.call("close", fd), mask)
            self.assertEqual(self.errno(), 9)  # EBADF
            from guest import Stop
            with self.assertRaisesRegex(Stop, "flags 0x10"):
                self.call("open", self.string(path.encode()), 0x10, 0)  # O_SHLOCK

    def test_a_full_non_blocking_pipe_is_eagain_then_polled(self):
        reader, writer = os.pipe()
        try:
            os.set_blocking(writer, False)
            try:
                while True:
                    os.write(writer, b"\0" * 65536)
            except BlockingIOError:
                pass
            text = self.string(b"x")
            self.assertEqual(self.call("write", writer, text, 1), (1 << 64) - 1)
            self.assertEqual(self.errno(), 35)  # macOS's EAGAIN
            entry = self.call("malloc", 8)
            self.cpu.write(entry, struct.pack("<ihh", writer, 0x4, 0))  # POLLOUT
            self.assertEqual(self.call("poll", entry, 1, 0), 0)
            os.read(reader, 1 << 20)
            self.assertEqual(self.call("poll", entry, 1, 0), 1)
            self.assertEqual(struct.unpack("<ihh", self.cpu.read(entry, 8))[2], 0x4)
            os.close(reader)
            reader = None
            self.cpu.write(entry, struct.pack("<ihh", writer, 0x4, 0))
            self.assertEqual(self.call("poll", entry, 1, 0), 1)
            revents = struct.unpack("<ihh", self.cpu.read(entry, 8))[2]
            self.assertTrue(revents & 0x8)  # POLLERR: the reader is gone
        finally:
            if reader is not None:
                os.close(reader)
            os.close(writer)

    def capture_stderr(self, action):
        """Runs `action` with descriptor 2 a pipe; returns what it got."""
        reader, writer = os.pipe()
        saved = os.dup(2)
        try:
            os.dup2(writer, 2)
            os.close(writer)
            result = action()
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        data = b""
        while True:
            chunk = os.read(reader, 65536)
            if not chunk:
                break
            data += chunk
        os.close(reader)
        return result, data

    def test_stderr_stream(self):
        stderr = self.cpu.u64(self.system.data_symbols()["__stderrp"])
        text = self.string(b"0123456789" * 300)
        result, data = self.capture_stderr(lambda: self.call("fwrite", text, 10, 300, stderr))
        self.assertEqual((result, data), (300, b"0123456789" * 300))
        result, data = self.capture_stderr(lambda: self.call("fputc", 0x141, stderr))
        self.assertEqual((result, data), (0x41, b"A"))
        # vfprintf's va_list: two arguments left in the register save area,
        # the third in the overflow area.
        save = self.call("malloc", 48)
        self.cpu.write(save, struct.pack("<6Q", 0, 0, 0, 0, self.string(b"word"), 42))
        overflow = self.call("malloc", 8)
        self.cpu.put_u64(overflow, (1 << 64) - 7)
        va_list = self.call("malloc", 24)
        self.cpu.write(va_list, struct.pack("<IIQQ", 32, 48, overflow, save))
        fmt = self.string(b"%s=%d, %ld\n")
        result, data = self.capture_stderr(lambda: self.call("vfprintf", stderr, fmt, va_list))
        self.assertEqual((result, data), (12, b"word=42, -7\n"))
        from guest import Stop
        with self.assertRaisesRegex(Stop, "fwrite on a stream other than stderr"):
            self.call("fwrite", text, 1, 1, stderr + 8)

    @support.needs_sdk
    def test_stdio_numbers_are_the_headers(self):
        import libsystem
        table = support.defines("stdio.h")
        self.assertEqual(support.value(table, "BUFSIZ"), libsystem.BUFSIZ)
        for name in ("SNBF", "SWR", "SERR"):
            self.assertEqual(support.value(table, "__" + name), getattr(libsystem, name))

    def test_bad_buffers_are_efault(self):
        mask = (1 << 64) - 1
        self.assertEqual(self.call("write", 1, 0x10, 4), mask)
        self.assertEqual(self.errno(), 14)  # EFAULT
        text_segment = self.guest.macho.text_base()
        self.assertEqual(self.call("read", 0, text_segment, 4), mask)  # read-only
        self.assertEqual(self.errno(), 14)
        self.assertEqual(self.call("poll", 0x10, 1, 0), mask)
        self.assertEqual(self.errno(), 14)
        self.assertEqual(self.call("write", 1, 0, 0), 0)  # nothing to read
        # libSystem's own stores fault as the program's would.
        import signal
        from guest import Die
        for address, signum in ((text_segment, signal.SIGBUS), (0x10, signal.SIGSEGV)):
            with self.subTest(address=address):
                with self.assertRaises(Die) as death:
                    self.call("__bzero", address, 8)
                self.assertEqual(death.exception.signum, signum)


if __name__ == "__main__":
    unittest.main()
