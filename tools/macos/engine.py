"""A thin ctypes layer over Debian's libunicorn2: an x86-64 CPU whose memory
is host memory that Python owns.

Debian's python3-unicorn binding is not imported: `import unicorn` pulls in
distutils and pkg_resources, which cost about 100 ms a run. The library it
wraps is loaded here directly, and only its two constant modules are read,
by file, from the binding's directory, so that the numbers stay the
binding's own.
"""

import ctypes
import importlib.util
import mmap

BINDING_DIR = "/usr/lib/python3/dist-packages/unicorn"
LIBRARY = "/usr/lib/x86_64-linux-gnu/libunicorn.so.2"


def _load_constants(name):
    found = importlib.util.spec_from_file_location(
        "unicorn_" + name, "%s/%s.py" % (BINDING_DIR, name))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class Missing(Exception):
    """The emulator library or its constants are not installed."""


try:
    UC = _load_constants("unicorn_const")
    X86 = _load_constants("x86_const")
    _lib = ctypes.CDLL(LIBRARY)
except OSError as error:
    raise Missing("python3-unicorn (%s)" % error) from None

_u64 = ctypes.c_uint64
_vp = ctypes.c_void_p
_lib.uc_open.argtypes = [ctypes.c_uint, ctypes.c_uint, ctypes.POINTER(_vp)]
_lib.uc_strerror.restype = ctypes.c_char_p
_lib.uc_strerror.argtypes = [ctypes.c_int]
_lib.uc_reg_read.argtypes = [_vp, ctypes.c_int, _vp]
_lib.uc_reg_write.argtypes = [_vp, ctypes.c_int, _vp]
_lib.uc_reg_read_batch.argtypes = [_vp, _vp, _vp, ctypes.c_int]
_lib.uc_reg_write_batch.argtypes = [_vp, _vp, _vp, ctypes.c_int]
_lib.uc_emu_start.argtypes = [_vp, _u64, _u64, _u64, ctypes.c_size_t]
_lib.uc_emu_stop.argtypes = [_vp]
_lib.uc_mem_map_ptr.argtypes = [_vp, _u64, ctypes.c_size_t, ctypes.c_uint32, _vp]
_lib.uc_mem_unmap.argtypes = [_vp, _u64, ctypes.c_size_t]
_lib.uc_hook_add.argtypes = [_vp, ctypes.POINTER(ctypes.c_size_t), ctypes.c_int,
                             _vp, _vp, _u64, _u64]

# Callback types, as the library calls them.
MEM_INVALID_CB = ctypes.CFUNCTYPE(ctypes.c_bool, _vp, ctypes.c_int, _u64,
                                  ctypes.c_int, ctypes.c_int64, _vp)
CODE_CB = ctypes.CFUNCTYPE(None, _vp, _u64, ctypes.c_uint32, _vp)
INTR_CB = ctypes.CFUNCTYPE(None, _vp, ctypes.c_uint32, _vp)
INSN_CB = ctypes.CFUNCTYPE(None, _vp, _vp)

# The registers in the order of the SysV argument list, then the others the
# runner reads together.
ARG_REGS = (X86.UC_X86_REG_RDI, X86.UC_X86_REG_RSI, X86.UC_X86_REG_RDX,
            X86.UC_X86_REG_RCX, X86.UC_X86_REG_R8, X86.UC_X86_REG_R9)
# DWARF register numbers 0..16 of x86-64, as the unwinder numbers them.
DWARF_REGS = (X86.UC_X86_REG_RAX, X86.UC_X86_REG_RDX, X86.UC_X86_REG_RCX,
              X86.UC_X86_REG_RBX, X86.UC_X86_REG_RSI, X86.UC_X86_REG_RDI,
              X86.UC_X86_REG_RBP, X86.UC_X86_REG_RSP, X86.UC_X86_REG_R8,
              X86.UC_X86_REG_R9, X86.UC_X86_REG_R10, X86.UC_X86_REG_R11,
              X86.UC_X86_REG_R12, X86.UC_X86_REG_R13, X86.UC_X86_REG_R14,
              X86.UC_X86_REG_R15, X86.UC_X86_REG_RIP)
RSP = X86.UC_X86_REG_RSP
RIP = X86.UC_X86_REG_RIP
RAX = X86.UC_X86_REG_RAX
RDX = X86.UC_X86_REG_RDX

PAGE = 4096


class EngineError(Exception):
    pass


class Region:
    """Guest memory at [base, base + size), backed by an anonymous host
    mapping that Python reads and writes in place."""

    __slots__ = ("base", "size", "end", "map", "view", "host", "writable")

    def __init__(self, base, size, writable):
        self.base = base
        self.size = size
        self.end = base + size
        self.map = mmap.mmap(-1, size, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS)
        self.view = memoryview(self.map)
        self.host = ctypes.addressof(ctypes.c_char.from_buffer(self.map))
        self.writable = writable


class Engine:
    """One x86-64 CPU and the regions of guest memory mapped into it."""

    def __init__(self):
        handle = _vp()
        self._check(_lib.uc_open(UC.UC_ARCH_X86, UC.UC_MODE_64, ctypes.byref(handle)))
        self.uc = handle
        self.regions = []  # sorted by base
        self._callbacks = []  # kept alive while the library holds them
        self._u64 = ctypes.c_uint64()
        self._batch_ids = {}

    @staticmethod
    def _check(status):
        if status != 0:
            raise EngineError(_lib.uc_strerror(status).decode())

    # Memory.

    def map(self, base, size, prot):
        """Maps fresh zeroed memory; returns its Region."""
        size = (size + PAGE - 1) & ~(PAGE - 1)
        region = Region(base, size, bool(prot & UC.UC_PROT_WRITE))
        self._check(_lib.uc_mem_map_ptr(self.uc, base, size, prot, region.host))
        self.regions.append(region)
        self.regions.sort(key=lambda r: r.base)
        return region

    def unmap(self, region):
        self._check(_lib.uc_mem_unmap(self.uc, region.base, region.size))
        self.regions.remove(region)
        region.view.release()
        region.map.close()

    def region(self, address, size=1):
        """Returns the Region holding [address, address + size), or None."""
        for region in self.regions:
            if region.base <= address and address + size <= region.end:
                return region
        return None

    def read(self, address, size):
        region = self.region(address, size)
        if region is None:
            raise GuestFault(address)
        offset = address - region.base
        return bytes(region.view[offset:offset + size])

    def write(self, address, data):
        region = self.region(address, len(data))
        if region is None:
            raise GuestFault(address)
        offset = address - region.base
        region.view[offset:offset + len(data)] = data

    def copy(self, destination, source, size):
        """Copies guest memory host-side, without a copy in between."""
        to = self.region(destination, size)
        origin = self.region(source, size)
        if to is None or origin is None:
            raise GuestFault(destination if to is None else source)
        start, at = destination - to.base, source - origin.base
        to.view[start:start + size] = origin.view[at:at + size]

    def u64(self, address):
        return int.from_bytes(self.read(address, 8), "little")

    def put_u64(self, address, value):
        self.write(address, (value & 0xFFFFFFFFFFFFFFFF).to_bytes(8, "little"))

    def cstring(self, address):
        """Returns the NUL-terminated bytes at `address`, without the NUL."""
        region = self.region(address)
        if region is None:
            raise GuestFault(address)
        offset = address - region.base
        end = region.map.find(b"\0", offset)
        if end < 0:
            raise GuestFault(region.end)
        return bytes(region.view[offset:end])

    # Registers.

    def reg(self, reg_id):
        _lib.uc_reg_read(self.uc, reg_id, ctypes.byref(self._u64))
        return self._u64.value

    def set_reg(self, reg_id, value):
        self._u64.value = value & 0xFFFFFFFFFFFFFFFF
        self._check(_lib.uc_reg_write(self.uc, reg_id, ctypes.byref(self._u64)))

    def _batch(self, regs):
        batch = self._batch_ids.get(regs)
        if batch is None:
            count = len(regs)
            values = (ctypes.c_uint64 * count)()
            pointers = (ctypes.c_void_p * count)(
                *[ctypes.addressof(values) + 8 * i for i in range(count)])
            ids = (ctypes.c_int * count)(*regs)
            batch = (ids, pointers, values, count)
            self._batch_ids[regs] = batch
        return batch

    def regs(self, regs):
        ids, pointers, values, count = self._batch(regs)
        self._check(_lib.uc_reg_read_batch(self.uc, ids, pointers, count))
        return list(values)

    def set_regs(self, regs, new_values):
        ids, pointers, values, count = self._batch(regs)
        for i, value in enumerate(new_values):
            values[i] = value & 0xFFFFFFFFFFFFFFFF
        self._check(_lib.uc_reg_write_batch(self.uc, ids, pointers, count))

    # Running.

    def hook(self, kind, callback, cb_type, begin=1, end=0, *extra):
        function = cb_type(callback)
        self._callbacks.append(function)
        handle = ctypes.c_size_t()
        self._check(_lib.uc_hook_add(self.uc, ctypes.byref(handle), kind,
                                     ctypes.cast(function, _vp), None, begin, end,
                                     *extra))

    def start(self, address):
        """Runs from `address` until a hook stops the CPU or an error ends
        the run; returns the library's status (0 after a stop)."""
        return _lib.uc_emu_start(self.uc, address, 0, 0, 0)

    def stop(self):
        _lib.uc_emu_stop(self.uc)


class GuestFault(Exception):
    """The guest named memory that is not mapped."""

    def __init__(self, address):
        super().__init__("guest fault at 0x%x" % address)
        self.address = address
