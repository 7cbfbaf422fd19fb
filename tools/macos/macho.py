"""Reads what a macOS x86-64 executable needs to run: its segments and
sections, its imports (the bind and lazy bind tables of LC_DYLD_INFO_ONLY),
its symbols, its entry point (LC_MAIN) and its compact unwind table.

The numbers are those of <mach-o/loader.h> and
<mach-o/compact_unwind_encoding.h>.
"""

import bisect
import struct

MH_MAGIC_64 = 0xFEEDFACF
MH_EXECUTE = 0x2
CPU_TYPE_X86_64 = 0x01000007

LC_REQ_DYLD = 0x80000000
LC_SEGMENT_64 = 0x19
LC_SYMTAB = 0x2
LC_LOAD_DYLIB = 0xC
LC_DYLD_INFO = 0x22
LC_DYLD_INFO_ONLY = 0x22 | LC_REQ_DYLD
LC_MAIN = 0x28 | LC_REQ_DYLD
LC_DYLD_CHAINED_FIXUPS = 0x34 | LC_REQ_DYLD

SECTION_TYPE = 0x000000FF
S_ZEROFILL = 0x1
S_MOD_INIT_FUNC_POINTERS = 0x9
S_MOD_TERM_FUNC_POINTERS = 0xA
S_THREAD_LOCAL_REGULAR = 0x11
S_THREAD_LOCAL_ZEROFILL = 0x12
S_THREAD_LOCAL_VARIABLES = 0x13
S_THREAD_LOCAL_VARIABLE_POINTERS = 0x14
S_THREAD_LOCAL_INIT_FUNCTION_POINTERS = 0x15
S_INIT_FUNC_OFFSETS = 0x16
THREAD_LOCAL_TYPES = (S_THREAD_LOCAL_REGULAR, S_THREAD_LOCAL_ZEROFILL,
                      S_THREAD_LOCAL_VARIABLES, S_THREAD_LOCAL_VARIABLE_POINTERS,
                      S_THREAD_LOCAL_INIT_FUNCTION_POINTERS)

VM_PROT_READ = 0x1
VM_PROT_WRITE = 0x2
VM_PROT_EXECUTE = 0x4

BIND_OPCODE_MASK = 0xF0
BIND_IMMEDIATE_MASK = 0x0F
BIND_OPCODE_DONE = 0x00
BIND_OPCODE_SET_DYLIB_ORDINAL_IMM = 0x10
BIND_OPCODE_SET_DYLIB_ORDINAL_ULEB = 0x20
BIND_OPCODE_SET_DYLIB_SPECIAL_IMM = 0x30
BIND_OPCODE_SET_SYMBOL_TRAILING_FLAGS_IMM = 0x40
BIND_OPCODE_SET_TYPE_IMM = 0x50
BIND_OPCODE_SET_ADDEND_SLEB = 0x60
BIND_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB = 0x70
BIND_OPCODE_ADD_ADDR_ULEB = 0x80
BIND_OPCODE_DO_BIND = 0x90
BIND_OPCODE_DO_BIND_ADD_ADDR_ULEB = 0xA0
BIND_OPCODE_DO_BIND_ADD_ADDR_IMM_SCALED = 0xB0
BIND_OPCODE_DO_BIND_ULEB_TIMES_SKIPPING_ULEB = 0xC0
BIND_TYPE_POINTER = 1

N_STAB = 0xE0
N_TYPE = 0x0E
N_SECT = 0xE

UNWIND_SECTION_VERSION = 1
UNWIND_SECOND_LEVEL_REGULAR = 2
UNWIND_SECOND_LEVEL_COMPRESSED = 3
UNWIND_HAS_LSDA = 0x40000000
UNWIND_PERSONALITY_MASK = 0x30000000


class FormatError(Exception):
    """The file is not a program this runner can load; the message says
    what it found."""


class Segment:
    def __init__(self, name, vmaddr, vmsize, fileoff, filesize, initprot):
        self.name = name
        self.vmaddr = vmaddr
        self.vmsize = vmsize
        self.fileoff = fileoff
        self.filesize = filesize
        self.initprot = initprot
        self.sections = []


class Section:
    def __init__(self, segname, name, addr, size, offset, flags):
        self.segname = segname
        self.name = name
        self.addr = addr
        self.size = size
        self.offset = offset
        self.flags = flags

    @property
    def type(self):
        return self.flags & SECTION_TYPE


class Bind:
    """One pointer slot that the loader fills with an imported symbol."""

    def __init__(self, address, symbol, dylib, kind, addend, lazy):
        self.address = address
        self.symbol = symbol
        self.dylib = dylib
        self.kind = kind
        self.addend = addend
        self.lazy = lazy


def _cstr(data, offset):
    end = data.index(b"\0", offset)
    return data[offset:end].decode("latin-1")


def _uleb(data, pos):
    result = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        result |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return result, pos


def _sleb(data, pos):
    result = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        result |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            if byte & 0x40:
                result -= 1 << shift
            return result, pos


class MachO:
    def __init__(self, data):
        self.data = data
        self.segments = []
        self.sections = []
        self.dylibs = []
        self.binds = []
        self._symbols = None
        self.entryoff = None
        self.chained_fixups = False
        self._symtab = None
        self._dyld_info = None
        self._parse()

    @classmethod
    def load(cls, path):
        with open(path, "rb") as handle:
            return cls(handle.read())

    def _parse(self):
        data = self.data
        if len(data) < 32:
            raise FormatError("too short for a Mach-O header")
        magic, cputype, _sub, filetype, ncmds, _size, _flags, _res = struct.unpack_from(
            "<IiiIIIII", data, 0)
        if magic != MH_MAGIC_64:
            raise FormatError("not a 64-bit Mach-O file (magic 0x%08x)" % magic)
        if cputype != CPU_TYPE_X86_64:
            raise FormatError("not an x86-64 Mach-O file (cpu type 0x%x)" % cputype)
        if filetype != MH_EXECUTE:
            raise FormatError("not an executable (file type %d)" % filetype)
        pos = 32
        for _ in range(ncmds):
            cmd, cmdsize = struct.unpack_from("<II", data, pos)
            self._command(cmd, pos)
            pos += cmdsize
        if self.entryoff is None:
            raise FormatError("no LC_MAIN entry point")
        if self._dyld_info is not None:
            self._parse_binds()

    def _command(self, cmd, pos):
        data = self.data
        if cmd == LC_SEGMENT_64:
            (segname, vmaddr, vmsize, fileoff, filesize, _maxprot, initprot, nsects,
             _flags) = struct.unpack_from("<16sQQQQiiII", data, pos + 8)
            segment = Segment(segname.rstrip(b"\0").decode("latin-1"), vmaddr, vmsize,
                              fileoff, filesize, initprot)
            spos = pos + 72
            for _ in range(nsects):
                (sectname, segn, addr, size, offset, _align, _reloff, _nreloc,
                 flags) = struct.unpack_from("<16s16sQQIIIII", data, spos)
                section = Section(segn.rstrip(b"\0").decode("latin-1"),
                                  sectname.rstrip(b"\0").decode("latin-1"),
                                  addr, size, offset, flags)
                segment.sections.append(section)
                self.sections.append(section)
                spos += 80
            self.segments.append(segment)
        elif cmd == LC_SYMTAB:
            self._symtab = struct.unpack_from("<IIII", data, pos + 8)
        elif cmd in (LC_DYLD_INFO, LC_DYLD_INFO_ONLY):
            self._dyld_info = struct.unpack_from("<10I", data, pos + 8)
        elif cmd == LC_MAIN:
            self.entryoff, self.stacksize = struct.unpack_from("<QQ", data, pos + 8)
        elif cmd == LC_LOAD_DYLIB:
            name_offset = struct.unpack_from("<I", data, pos + 8)[0]
            self.dylibs.append(_cstr(data, pos + name_offset))
        elif cmd == LC_DYLD_CHAINED_FIXUPS:
            self.chained_fixups = True

    def _parse_binds(self):
        (_rebase_off, _rebase_size, bind_off, bind_size, weak_off, weak_size, lazy_off,
         lazy_size, _export_off, _export_size) = self._dyld_info
        if weak_size:
            raise FormatError("weak binds, which this runner does not load")
        self._run_binds(bind_off, bind_size, lazy=False)
        self._run_binds(lazy_off, lazy_size, lazy=True)

    def _run_binds(self, offset, size, lazy):
        data = self.data
        pos, end = offset, offset + size
        ordinal = 0
        symbol = None
        kind = BIND_TYPE_POINTER
        addend = 0
        address = 0

        def bind():
            if kind != BIND_TYPE_POINTER:
                raise FormatError("bind of type %d for %s" % (kind, symbol))
            if ordinal < 1 or ordinal > len(self.dylibs):
                raise FormatError("bind of %s to library ordinal %d" % (symbol, ordinal))
            self.binds.append(Bind(address, symbol, self.dylibs[ordinal - 1], kind, addend,
                                   lazy))

        while pos < end:
            byte = data[pos]
            pos += 1
            opcode, imm = byte & BIND_OPCODE_MASK, byte & BIND_IMMEDIATE_MASK
            if opcode == BIND_OPCODE_DONE:
                if not lazy:
                    break
            elif opcode == BIND_OPCODE_SET_DYLIB_ORDINAL_IMM:
                ordinal = imm
            elif opcode == BIND_OPCODE_SET_DYLIB_ORDINAL_ULEB:
                ordinal, pos = _uleb(data, pos)
            elif opcode == BIND_OPCODE_SET_DYLIB_SPECIAL_IMM:
                raise FormatError("a bind to a special library ordinal")
            elif opcode == BIND_OPCODE_SET_SYMBOL_TRAILING_FLAGS_IMM:
                nul = data.index(b"\0", pos)
                symbol = data[pos:nul].decode("latin-1")
                pos = nul + 1
            elif opcode == BIND_OPCODE_SET_TYPE_IMM:
                kind = imm
            elif opcode == BIND_OPCODE_SET_ADDEND_SLEB:
                addend, pos = _sleb(data, pos)
            elif opcode == BIND_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
                seg_offset, pos = _uleb(data, pos)
                address = self.segments[imm].vmaddr + seg_offset
            elif opcode == BIND_OPCODE_ADD_ADDR_ULEB:
                delta, pos = _uleb(data, pos)
                address = (address + delta) & 0xFFFFFFFFFFFFFFFF
            elif opcode == BIND_OPCODE_DO_BIND:
                bind()
                address += 8
            elif opcode == BIND_OPCODE_DO_BIND_ADD_ADDR_ULEB:
                bind()
                delta, pos = _uleb(data, pos)
                address = (address + 8 + delta) & 0xFFFFFFFFFFFFFFFF
            elif opcode == BIND_OPCODE_DO_BIND_ADD_ADDR_IMM_SCALED:
                bind()
                address += 8 + imm * 8
            elif opcode == BIND_OPCODE_DO_BIND_ULEB_TIMES_SKIPPING_ULEB:
                count, pos = _uleb(data, pos)
                skip, pos = _uleb(data, pos)
                for _ in range(count):
                    bind()
                    address += 8 + skip
            else:
                raise FormatError("bind opcode 0x%02x" % opcode)

    @property
    def symbols(self):
        """The defined symbols: name -> address (read when first asked for:
        a run needs them only to count allocations)."""
        if self._symbols is None:
            self._symbols = {}
            if self._symtab is not None:
                self._parse_symbols()
        return self._symbols

    def _parse_symbols(self):
        symoff, nsyms, stroff, _strsize = self._symtab
        data = self.data
        for i in range(nsyms):
            strx, ntype, _nsect, _desc, value = struct.unpack_from("<IBBHQ", data,
                                                                   symoff + 16 * i)
            if ntype & N_STAB or (ntype & N_TYPE) != N_SECT:
                continue
            name = _cstr(data, stroff + strx)
            self._symbols.setdefault(name, value)

    def section(self, segname, name):
        for section in self.sections:
            if section.segname == segname and section.name == name:
                return section
        return None

    def text_base(self):
        for segment in self.segments:
            if segment.name == "__TEXT":
                return segment.vmaddr
        raise FormatError("no __TEXT segment")

    def symbol_end(self, address):
        """Returns the address of the first defined symbol after `address`
        (the end of the function there), or None."""
        addresses = getattr(self, "_sorted_symbols", None)
        if addresses is None:
            addresses = self._sorted_symbols = sorted(set(self.symbols.values()))
        i = bisect.bisect_right(addresses, address)
        return addresses[i] if i < len(addresses) else None


class UnwindEntry:
    __slots__ = ("start", "end", "encoding", "lsda")

    def __init__(self, start, end, encoding, lsda):
        self.start = start
        self.end = end
        self.encoding = encoding
        self.lsda = lsda


class UnwindTable:
    """The compact unwind table of __TEXT,__unwind_info: for each function
    its start, its end, its encoding and its LSDA, and the personality
    routines' pointer slots."""

    def __init__(self, macho):
        section = macho.section("__TEXT", "__unwind_info")
        self.entries = []
        self.personalities = []
        self._starts = []
        if section is None:
            return
        base = macho.text_base()
        data = macho.data[section.offset:section.offset + section.size]
        (version, common_off, common_count, pers_off, pers_count, index_off,
         index_count) = struct.unpack_from("<7I", data, 0)
        if version != UNWIND_SECTION_VERSION:
            raise FormatError("unwind info version %d" % version)
        common = list(struct.unpack_from("<%dI" % common_count, data, common_off))
        self.personalities = [base + p for p in
                              struct.unpack_from("<%dI" % pers_count, data, pers_off)]
        indices = [struct.unpack_from("<3I", data, index_off + 12 * i)
                   for i in range(index_count)]
        lsdas = {}
        if indices:
            lsda_start, lsda_end = indices[0][2], indices[-1][2]
            for pos in range(lsda_start, lsda_end, 8):
                func, lsda = struct.unpack_from("<II", data, pos)
                lsdas[base + func] = base + lsda
        raw = []
        for number, (func_off, page_off, _lsda_off) in enumerate(indices):
            if page_off == 0:
                continue  # the sentinel entry that ends the last page
            next_func = indices[number + 1][0] if number + 1 < len(indices) else None
            kind = struct.unpack_from("<I", data, page_off)[0]
            if kind == UNWIND_SECOND_LEVEL_REGULAR:
                _k, entry_off, count = struct.unpack_from("<IHH", data, page_off)
                for i in range(count):
                    func, encoding = struct.unpack_from("<II", data,
                                                        page_off + entry_off + 8 * i)
                    raw.append((base + func, encoding))
            elif kind == UNWIND_SECOND_LEVEL_COMPRESSED:
                _k, entry_off, count, enc_off, enc_count = struct.unpack_from(
                    "<IHHHH", data, page_off)
                local = list(struct.unpack_from("<%dI" % enc_count, data,
                                                page_off + enc_off))
                for i in range(count):
                    word = struct.unpack_from("<I", data, page_off + entry_off + 4 * i)[0]
                    index = word >> 24
                    encoding = (common[index] if index < common_count
                                else local[index - common_count])
                    raw.append((base + func_off + (word & 0xFFFFFF), encoding))
            else:
                raise FormatError("unwind page kind %d" % kind)
            raw.append((base + next_func, None) if next_func is not None else None)
        raw = [item for item in raw if item is not None]
        raw.sort(key=lambda item: item[0])
        for i, (start, encoding) in enumerate(raw):
            if encoding is None:
                continue
            end = raw[i + 1][0] if i + 1 < len(raw) else start
            self.entries.append(UnwindEntry(start, end, encoding, lsdas.get(start)))
        self._starts = [entry.start for entry in self.entries]

    def find(self, address):
        """Returns the entry of the function holding `address`, or None."""
        i = bisect.bisect_right(self._starts, address) - 1
        if i < 0:
            return None
        entry = self.entries[i]
        return entry if entry.start <= address < entry.end else None
