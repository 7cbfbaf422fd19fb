"""The libSystem functions that the program imports, carried out on this
machine's system calls with macOS's numbers and layouts.

Each handler takes the guest's argument registers (rdi, rsi, rdx, rcx, r8,
r9, then rsp) and returns the value for rax. A failing call sets the
guest's errno (read through __error) to macOS's number.
"""

import ctypes
import os
import signal
import struct

import darwin
import engine
from engine import UC
from guest import Die, Exit, Stop

_libc = ctypes.CDLL(None, use_errno=True)
_libc.write.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t]
_libc.write.restype = ctypes.c_ssize_t
_libc.read.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t]
_libc.read.restype = ctypes.c_ssize_t
_libc.open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_uint]
_libc.open.restype = ctypes.c_int
_libc.close.argtypes = [ctypes.c_int]
_libc.close.restype = ctypes.c_int
_libc.poll.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
_libc.poll.restype = ctypes.c_int

MASK64 = 0xFFFFFFFFFFFFFFFF
EOF = MASK64  # -1 as the guest reads it

HEAP_BASE = 0x600000000000
HEAP_CHUNK = 64 << 20
LARGE_BASE = 0x610000000000
LARGE_LIMIT = 0x6F0000000000
LARGE_FROM = 1 << 20  # requests from this size on get memory of their own
MOST_REQUEST = 1 << 46  # beyond what any address space of this machine holds

# <stdio.h> FILE: 152 bytes; _flags (short) at 16 and _file (short) at 18.
FILE_SIZE = 152
FILE_FLAGS_OFFSET = 16
SNBF = 0x0002  # __SNBF: unbuffered
SWR = 0x0008  # __SWR: open for writing
SERR = 0x0040  # __SERR: an error happened
# An unbuffered stream hands the system at most BUFSIZ bytes a call.
BUFSIZ = 1024

PTHREAD_SIZE = 8192 + 16  # __PTHREAD_SIZE__ and the signature before it
# The main thread's Mach port name as pthread_mach_thread_np reports it; the
# program only compares thread identities, and there is one thread.
MAIN_THREAD_PORT = 0x103


def _signed(value, bits=64):
    value &= (1 << bits) - 1
    return value - (1 << bits) if value >> (bits - 1) else value


class Heap:
    """malloc and friends in guest memory: small blocks from 64 MiB chunks,
    reused by exact size once freed; large ones in mappings of their own,
    unmapped when freed. Every block is 16-byte aligned."""

    def __init__(self, cpu):
        self.cpu = cpu
        self.sizes = {}  # block address -> usable size
        self.free_small = {}  # rounded size -> [addresses]
        self.large = {}  # block address -> Region
        self.chunk_end = HEAP_BASE
        self.next = HEAP_BASE
        self.next_large = LARGE_BASE
        self.fresh = True  # whether the last block allocated was never used

    def allocate(self, size, alignment=16):
        """Returns the address of a new block, or 0 when none can be had."""
        if size > MOST_REQUEST:
            return 0
        rounded = max(16, (size + 15) & ~15)
        self.fresh = True
        if rounded >= LARGE_FROM or alignment > 16:
            return self._allocate_large(rounded, alignment)
        reuse = self.free_small.get(rounded)
        if reuse:
            address = reuse.pop()
            self.sizes[address] = rounded
            self.fresh = False
            return address
        if self.next + rounded > self.chunk_end:
            try:
                self.cpu.map(self.chunk_end, HEAP_CHUNK, UC.UC_PROT_READ | UC.UC_PROT_WRITE)
            except (engine.EngineError, OSError, MemoryError):
                return 0
            self.next = self.chunk_end
            self.chunk_end += HEAP_CHUNK
        address = self.next
        self.next += rounded
        self.sizes[address] = rounded
        return address

    def _allocate_large(self, size, alignment):
        alignment = max(alignment, engine.PAGE)
        base = (self.next_large + alignment - 1) & ~(alignment - 1)
        mapped = (size + engine.PAGE - 1) & ~(engine.PAGE - 1)
        if base + mapped > LARGE_LIMIT:
            return 0
        try:
            region = self.cpu.map(base, mapped, UC.UC_PROT_READ | UC.UC_PROT_WRITE)
        except (engine.EngineError, OSError, MemoryError, OverflowError):
            return 0
        # A guard page stays unmapped after each block.
        self.next_large = base + mapped + engine.PAGE
        self.large[base] = region
        self.sizes[base] = mapped
        return base

    def size_of(self, address):
        return self.sizes.get(address)

    def release(self, address):
        size = self.sizes.pop(address)
        region = self.large.pop(address, None)
        if region is not None:
            self.cpu.unmap(region)
        else:
            self.free_small.setdefault(size, []).append(address)


class LibSystem:
    def __init__(self, guest, alloc_fail=None):
        self.guest = guest
        self.cpu = guest.cpu
        self.heap = Heap(self.cpu)
        self.errno_addr = guest.data_alloc(16)
        self.stderr_file = guest.data_alloc(
            FILE_SIZE, struct.pack("<QiihH", 0, 0, 0, SWR | SNBF, 2))
        self.stderrp = guest.data_alloc(8, struct.pack("<Q", self.stderr_file))
        self.thread = guest.data_alloc(PTHREAD_SIZE)
        self.strerror_texts = {}
        self.atexit = []  # (function, argument)
        self.keys = {}  # pthread key -> value
        self.next_key = 0
        self.locked = set()
        self.once_done = set()
        self.once_running = set()
        self.alloc_fail = alloc_fail
        self.unwinder = None  # set by the runner
        self.implementations = {
            "exit": self.exit, "__cxa_atexit": self.cxa_atexit, "abort": self.abort,
            "strlen": self.strlen, "strcmp": self.strcmp, "strncmp": self.strncmp,
            "memchr": self.memchr, "__bzero": self.bzero, "getenv": self.getenv,
            "strerror": self.strerror, "__error": self.error,
            "malloc": self.malloc, "calloc": self.calloc, "realloc": self.realloc,
            "aligned_alloc": self.aligned_alloc, "free": self.free,
            "open": self.open, "close": self.close, "read": self.read,
            "write": self.write, "poll": self.poll, "fstat$INODE64": self.fstat,
            "fwrite": self.fwrite, "fputc": self.fputc, "vfprintf": self.vfprintf,
            "snprintf": self.snprintf,
            "pthread_self": self.pthread_self,
            "pthread_mach_thread_np": self.pthread_mach_thread_np,
            "pthread_key_create": self.pthread_key_create,
            "pthread_setspecific": self.pthread_setspecific,
            "pthread_getspecific": self.pthread_getspecific,
            "pthread_once": self.pthread_once,
            "pthread_mutex_lock": self.pthread_mutex_lock,
            "pthread_mutex_unlock": self.pthread_mutex_unlock,
            "pthread_cond_broadcast": self.pthread_cond_broadcast,
        }
        # Imports that are known and stop the run on purpose: each names why.
        self.refusals = {
            "dyld_stub_binder": "binds lazily, where this runner binds every import "
                                "at start",
            "dlopen": None, "dlsym": None,
            "pthread_cond_wait": "would wait for a thread, and this runner runs one",
        }

    def data_symbols(self):
        # The rune table's two conversion functions are never called by the C
        # locale's ASCII path; they point at addresses that stop loudly.
        convert = self.guest.refused_address("a conversion function of _DefaultRuneLocale")
        rune = darwin.c_rune_locale(convert, convert)
        return {"__stderrp": self.stderrp,
                "_DefaultRuneLocale": self.guest.data_alloc(len(rune), rune)}

    # errno.

    def set_errno(self, number):
        self.cpu.write(self.errno_addr, struct.pack("<i", number))

    def fail_linux(self, linux_errno, result=MASK64):
        self.set_errno(darwin.darwin_errno(linux_errno))
        return result

    def error(self, _a):
        return self.errno_addr

    def strerror(self, a):
        number = _signed(a[0], 32)
        address = self.strerror_texts.get(number)
        if address is None:
            text = darwin.strerror(number).encode() + b"\0"
            address = self.guest.data_alloc(len(text), text)
            self.strerror_texts[number] = address
        return address

    # Process.

    def exit(self, a):
        raise Exit(a[0] & 0xFF)

    def run_atexit(self):
        while self.atexit:
            function, argument = self.atexit.pop()
            self.guest.call(function, argument)

    def cxa_atexit(self, a):
        self.atexit.append((a[0], a[1]))
        return 0

    def abort(self, _a):
        raise Die(signal.SIGABRT)

    # Strings.

    def strlen(self, a):
        return len(self.cpu.cstring(a[0]))

    def strcmp(self, a):
        left, right = self.cpu.cstring(a[0]), self.cpu.cstring(a[1])
        return self._compare(left + b"\0", right + b"\0")

    def strncmp(self, a):
        n = a[2]
        if n == 0:
            return 0
        left = self.cpu.cstring(a[0])[:n]
        right = self.cpu.cstring(a[1])[:n]
        if len(left) < n:
            left += b"\0"
        if len(right) < n:
            right += b"\0"
        return self._compare(left, right)

    @staticmethod
    def _compare(left, right):
        for x, y in zip(left, right):
            if x != y:
                return (x - y) & MASK64
            if x == 0:
                return 0
        return 0

    def memchr(self, a):
        address, byte, size = a[0], a[1] & 0xFF, a[2]
        if size == 0:
            return 0
        region = self.cpu.region(address)
        if region is None:
            raise Die(signal.SIGSEGV)
        start = address - region.base
        end = min(start + size, region.size)
        found = region.map.find(bytes([byte]), start, end)
        if found >= 0:
            return region.base + found
        if start + size > region.size:
            raise Die(signal.SIGSEGV)
        return 0

    def bzero(self, a):
        if a[1]:
            self._store(a[0], bytes(a[1]))
        return 0

    def getenv(self, a):
        name = self.cpu.cstring(a[0])
        if b"=" in name:
            return 0
        prefix = name + b"="
        for text, address in self.guest.env_strings:
            if text.startswith(prefix):
                return address + len(prefix)
        return 0

    # Memory.

    def _store(self, address, data):
        """Writes guest memory as libSystem's own code would: a store to
        memory that is not mapped for writing kills the process."""
        region = self.cpu.region(address, len(data))
        if region is None:
            raise Die(signal.SIGSEGV)
        if not region.writable:
            raise Die(signal.SIGBUS)
        self.cpu.write(address, data)

    def _span(self, address, size, write=False):
        """Returns the host address of guest [address, address + size) when
        it lies in one mapped region (writable, with `write`), else None.
        An empty range needs no memory: its host address is 0."""
        if size == 0:
            return 0
        region = self.cpu.region(address, size)
        if region is None or (write and not region.writable):
            return None
        return region.host + (address - region.base)

    def _fail_this(self):
        """Whether this allocation, asked for by operator new, is one that
        --alloc-fail makes fail."""
        return self.alloc_fail is not None and self.alloc_fail.should_fail(
            self.cpu.u64(self.cpu.reg(engine.RSP)))

    def malloc(self, a):
        if self._fail_this():
            self.set_errno(darwin.ERRNO["ENOMEM"][0])
            return 0
        return self._allocate(a[0])

    def _allocate(self, size, alignment=16):
        address = self.heap.allocate(size, alignment)
        if address == 0:
            self.set_errno(darwin.ERRNO["ENOMEM"][0])
        return address

    def calloc(self, a):
        count, size = a[0], a[1]
        if size and count > MASK64 // size:
            self.set_errno(darwin.ERRNO["ENOMEM"][0])
            return 0
        # Fresh memory is zero: chunks and mappings start zeroed, and reused
        # blocks are cleared here.
        address = self._allocate(count * size)
        if address and count * size and not self.heap.fresh:
            self.cpu.write(address, bytes(count * size))
        return address

    def realloc(self, a):
        address, size = a[0], a[1]
        if address == 0:
            return self._allocate(size)
        old = self.heap.size_of(address)
        if old is None:
            raise Stop("passes realloc a pointer that was not allocated")
        if size <= old and (old < LARGE_FROM or size > old // 2):
            return address
        new = self._allocate(size)
        if new == 0:
            return 0
        self.cpu.copy(new, address, min(old, size))
        self.heap.release(address)
        return new

    def aligned_alloc(self, a):
        alignment, size = a[0], a[1]
        if alignment == 0 or alignment & (alignment - 1):
            self.set_errno(darwin.ERRNO["EINVAL"][0])
            return 0
        if self._fail_this():
            self.set_errno(darwin.ERRNO["ENOMEM"][0])
            return 0
        return self._allocate(size, alignment)

    def free(self, a):
        address = a[0]
        if address == 0:
            return 0
        if self.heap.size_of(address) is None:
            raise Stop("passes free a pointer that was not allocated")
        self.heap.release(address)
        return 0

    # Files.

    def open(self, a):
        path = self.cpu.cstring(a[0])
        try:
            flags = darwin.linux_open_flags(a[1] & 0xFFFFFFFF)
        except darwin.Untranslatable as error:
            raise Stop("calls open with flags %s, which this runner does not "
                       "translate" % error) from None
        fd = _libc.open(path, flags, a[2] & 0xFFFF)
        if fd < 0:
            return self.fail_linux(ctypes.get_errno())
        return fd

    def close(self, a):
        if _libc.close(_signed(a[0], 32)) < 0:
            return self.fail_linux(ctypes.get_errno())
        return 0

    def read(self, a):
        fd, address, size = _signed(a[0], 32), a[1], a[2]
        host = self._span(address, size, write=True)
        if host is None:
            return self.fail_linux(14)  # EFAULT
        result = _libc.read(fd, host, size)
        if result < 0:
            return self.fail_linux(ctypes.get_errno())
        return result

    def write(self, a):
        fd, address, size = _signed(a[0], 32), a[1], a[2]
        return self._write(fd, address, size)

    def _write(self, fd, address, size):
        host = self._span(address, size)
        if host is None:
            return self.fail_linux(14)  # EFAULT
        result = _libc.write(fd, host, size)
        if result < 0:
            return self.fail_linux(ctypes.get_errno())
        return result

    def poll(self, a):
        address, count, timeout = a[0], a[1] & 0xFFFFFFFF, _signed(a[2], 32)
        if count and self._span(address, 8 * count, write=True) is None:
            return self.fail_linux(14)  # EFAULT
        raw = bytearray(self.cpu.read(address, 8 * count)) if count else bytearray()
        for i in range(count):
            fd, events, _revents = struct.unpack_from("<ihh", raw, 8 * i)
            try:
                linux = darwin.linux_poll_events(events & 0xFFFF)
            except darwin.Untranslatable as error:
                raise Stop("calls poll with events %s, which this runner does not "
                           "translate" % error) from None
            struct.pack_into("<ihh", raw, 8 * i, fd, _signed(linux, 16), 0)
        buffer = (ctypes.c_char * max(len(raw), 1)).from_buffer(raw) if raw else None
        result = _libc.poll(buffer, count, timeout)
        if result < 0:
            return self.fail_linux(ctypes.get_errno())
        out = bytearray(self.cpu.read(address, 8 * count)) if count else bytearray()
        for i in range(count):
            revents = struct.unpack_from("<h", raw, 8 * i + 6)[0] & 0xFFFF
            struct.pack_into("<h", out, 8 * i + 6,
                             _signed(darwin.darwin_poll_events(revents), 16))
        if count:
            self.cpu.write(address, bytes(out))
        return result

    def fstat(self, a):
        fd, address = _signed(a[0], 32), a[1]
        try:
            info = os.fstat(fd)
        except OSError as error:
            return self.fail_linux(error.errno)
        if self._span(address, darwin.STAT64.size, write=True) is None:
            return self.fail_linux(14)  # EFAULT
        self.cpu.write(address, darwin.pack_stat64(info))
        return 0

    # Standard error, the one stream the program names.

    def _stream_fd(self, stream, function):
        if stream != self.stderr_file:
            raise Stop("calls %s on a stream other than stderr" % function)
        return 2

    def _write_stream(self, stream, address, size):
        """Writes guest bytes to an unbuffered stream as stdio does: at most
        BUFSIZ bytes a call, until all are written or a call writes nothing
        or fails, which marks the stream; returns how many were written."""
        fd = self._stream_fd(stream, "a stdio function")
        done = 0
        while done < size:
            result = _signed(self._write(fd, address + done, min(size - done, BUFSIZ)))
            if result <= 0:
                flags = struct.unpack("<h", self.cpu.read(stream + FILE_FLAGS_OFFSET, 2))[0]
                self.cpu.write(stream + FILE_FLAGS_OFFSET, struct.pack("<h", flags | SERR))
                break
            done += result
        return done

    def fwrite(self, a):
        address, size, count, stream = a[0], a[1], a[2], a[3]
        self._stream_fd(stream, "fwrite")
        total = size * count
        if total == 0:
            return 0
        return self._write_stream(stream, address, total) // size

    def fputc(self, a):
        byte, stream = a[0] & 0xFF, a[1]
        self._stream_fd(stream, "fputc")
        scratch = self.guest.scratch(bytes([byte]))
        return byte if self._write_stream(stream, scratch, 1) == 1 else EOF

    def vfprintf(self, a):
        stream, fmt, va_list = a[0], a[1], a[2]
        self._stream_fd(stream, "vfprintf")
        text = self._format(fmt, VaList(self.cpu, va_list), "vfprintf")
        if not text:
            return 0
        scratch = self.guest.scratch(text)
        written = self._write_stream(stream, scratch, len(text))
        return len(text) if written == len(text) else EOF

    def snprintf(self, a):
        buffer, size, fmt = a[0], a[1], a[2]
        text = self._format(fmt, StackArgs(self.cpu, a[3:6], a[6]), "snprintf")
        if size:
            self._store(buffer, text[:size - 1] + b"\0")
        return len(text)

    def _format(self, fmt_address, args, function):
        return format_printf(self.cpu, self.cpu.cstring(fmt_address), args, function)

    # Threads: the program runs on one, the main thread.

    def pthread_self(self, _a):
        return self.thread

    def pthread_mach_thread_np(self, a):
        if a[0] != self.thread:
            raise Stop("calls pthread_mach_thread_np on a thread other than the main one")
        return MAIN_THREAD_PORT

    def pthread_key_create(self, a):
        key = self.next_key
        self.next_key += 1
        self.keys[key] = 0
        self.cpu.put_u64(a[0], key)
        return 0

    def pthread_setspecific(self, a):
        if a[0] not in self.keys:
            return darwin.ERRNO["EINVAL"][0]
        self.keys[a[0]] = a[1]
        return 0

    def pthread_getspecific(self, a):
        return self.keys.get(a[0], 0)

    def pthread_once(self, a):
        control, routine = a[0], a[1]
        if control in self.once_done:
            return 0
        if control in self.once_running:
            raise Stop("calls pthread_once again from its own routine, which would wait "
                       "for ever")
        self.once_running.add(control)
        self.guest.call(routine)
        self.once_running.discard(control)
        self.once_done.add(control)
        return 0

    def pthread_mutex_lock(self, a):
        if a[0] in self.locked:
            raise Stop("locks a mutex that it holds, which would wait for ever")
        self.locked.add(a[0])
        return 0

    def pthread_mutex_unlock(self, a):
        if a[0] not in self.locked:
            return darwin.ERRNO["EPERM"][0]
        self.locked.discard(a[0])
        return 0

    def pthread_cond_broadcast(self, _a):
        return 0  # no thread waits: there is one thread


class VaList:
    """The arguments of a SysV x86-64 va_list, taken as vfprintf takes them:
    the register save area first, then the overflow area."""

    def __init__(self, cpu, address):
        self.cpu = cpu
        self.address = address

    def next_int(self):
        cpu = self.cpu
        gp_offset, _fp, overflow, save = struct.unpack("<IIQQ", cpu.read(self.address, 24))
        if gp_offset < 48:
            value = cpu.u64(save + gp_offset)
            cpu.write(self.address, struct.pack("<I", gp_offset + 8))
        else:
            value = cpu.u64(overflow)
            cpu.put_u64(self.address + 8, overflow + 8)
        return value


class StackArgs:
    """The variadic arguments of a call: the rest of the argument registers,
    then the stack above the return address."""

    def __init__(self, cpu, registers, sp):
        self.cpu = cpu
        self.registers = list(registers)
        self.next = sp + 8

    def next_int(self):
        if self.registers:
            return self.registers.pop(0)
        value = self.cpu.u64(self.next)
        self.next += 8
        return value


def format_printf(cpu, fmt, args, function):
    """Returns the bytes that printf makes of format `fmt` with integer and
    string arguments; any conversion it does not make stops the run."""
    out = bytearray()
    i = 0
    n = len(fmt)
    while i < n:
        c = fmt[i]
        if c != 0x25:  # '%'
            j = fmt.find(b"%", i)
            j = n if j < 0 else j
            out += fmt[i:j]
            i = j
            continue
        i += 1
        flags = set()
        while i < n and chr(fmt[i]) in "-+ #0":
            flags.add(chr(fmt[i]))
            i += 1
        width = None
        if i < n and fmt[i] == 0x2A:  # '*'
            width = _signed(args.next_int(), 32)
            if width < 0:
                flags.add("-")
                width = -width
            i += 1
        else:
            start = i
            while i < n and 0x30 <= fmt[i] <= 0x39:
                i += 1
            width = int(fmt[start:i]) if i > start else None
        precision = None
        if i < n and fmt[i] == 0x2E:  # '.'
            i += 1
            if i < n and fmt[i] == 0x2A:
                precision = _signed(args.next_int(), 32)
                precision = None if precision < 0 else precision
                i += 1
            else:
                start = i
                while i < n and 0x30 <= fmt[i] <= 0x39:
                    i += 1
                precision = int(fmt[start:i]) if i > start else 0
        length = ""
        while i < n and chr(fmt[i]) in "hlqjzt":
            length += chr(fmt[i])
            i += 1
        if i >= n:
            break
        conversion = chr(fmt[i])
        i += 1
        bits = {"": 32, "hh": 8, "h": 16}.get(length, 64)
        if conversion == "%":
            out += b"%"
            continue
        if conversion in "di":
            value = _signed(args.next_int(), bits)
            body = _digits(abs(value), 10, precision)
            sign = "-" if value < 0 else ("+" if "+" in flags else (" " if " " in flags else ""))
            out += _pad(sign.encode(), body, width, flags, precision)
        elif conversion in "uxXo":
            value = args.next_int() & ((1 << bits) - 1)
            base = {"u": 10, "x": 16, "X": 16, "o": 8}[conversion]
            body = _digits(value, base, precision)
            if conversion == "X":
                body = body.upper()
            prefix = b""
            if "#" in flags and value:
                prefix = {"x": b"0x", "X": b"0X", "o": b"0", "u": b""}[conversion]
            out += _pad(prefix, body, width, flags, precision)
        elif conversion == "p":
            out += _pad(b"0x", _digits(args.next_int(), 16, precision), width, flags,
                        precision)
        elif conversion == "c" and length == "":
            out += _pad(b"", bytes([args.next_int() & 0xFF]), width, flags - {"0"}, None)
        elif conversion == "s" and length == "":
            address = args.next_int()
            text = b"(null)" if address == 0 else cpu.cstring(address)
            if precision is not None:
                text = text[:precision]
            out += _pad(b"", text, width, flags - {"0"}, None)
        else:
            raise Stop("calls %s with the conversion %%%s%s, which this runner does "
                       "not make" % (function, length, conversion))
    return bytes(out)


def _digits(value, base, precision):
    if value == 0 and precision == 0:
        return b""
    text = {10: "%d", 16: "%x", 8: "%o"}[base] % value
    if precision is not None and len(text) < precision:
        text = "0" * (precision - len(text)) + text
    return text.encode()


def _pad(prefix, body, width, flags, precision):
    size = len(prefix) + len(body)
    if width is None or size >= width:
        return prefix + body
    fill = width - size
    if "-" in flags:
        return prefix + body + b" " * fill
    if "0" in flags and precision is None:
        return prefix + b"0" * fill + body
    return b" " * fill + prefix + body
