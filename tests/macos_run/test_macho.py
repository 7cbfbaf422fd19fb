"""The Mach-O reader on the built program: segments, imports, symbols and
the compact unwind table, checked against llvm-objdump where it is
installed, and the reader's numbers against <mach-o/loader.h>."""

import re
import shutil
import subprocess
import unittest

import support

import macho

OBJDUMP = shutil.which("llvm-objdump-14") or shutil.which("llvm-objdump")
needs_objdump = unittest.skipUnless(OBJDUMP, "llvm-objdump is not installed")


def objdump(*options):
    return subprocess.run([OBJDUMP, "--macho", *options, support.macho_path()],
                          capture_output=True, text=True, check=True,
                          timeout=support.RUN_TIMEOUT).stdout


@support.needs_sdk
class LoaderConstantsTest(unittest.TestCase):
    def test_reader_numbers_are_the_headers(self):
        table = support.defines("mach-o/loader.h")
        names = [name for name in dir(macho)
                 if re.match(r"(MH_|LC_|S_|SECTION_TYPE|BIND_|N_|VM_PROT_)", name)
                 and name not in ("THREAD_LOCAL_TYPES",)]
        elsewhere = {"N_STAB", "N_TYPE", "N_SECT", "VM_PROT_READ", "VM_PROT_WRITE",
                     "VM_PROT_EXECUTE"}
        for name in names:
            if name in elsewhere:
                continue  # checked below, against their own headers
            with self.subTest(name=name):
                self.assertEqual(support.value(table, name), getattr(macho, name))
        nlist = support.defines("mach-o/nlist.h")
        for name in ("N_STAB", "N_TYPE", "N_SECT"):
            self.assertEqual(support.value(nlist, name), getattr(macho, name))
        unwind = support.constants("mach-o/compact_unwind_encoding.h")
        for name in ("UNWIND_SECTION_VERSION", "UNWIND_SECOND_LEVEL_REGULAR",
                     "UNWIND_SECOND_LEVEL_COMPRESSED", "UNWIND_HAS_LSDA",
                     "UNWIND_PERSONALITY_MASK"):
            self.assertEqual(support.value(unwind, name), getattr(macho, name))
        vm = support.defines("mach/vm_prot.h")
        for name in ("VM_PROT_READ", "VM_PROT_WRITE", "VM_PROT_EXECUTE"):
            self.assertEqual(support.value(vm, name), getattr(macho, name))


@support.needs_macho
class ProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.image = macho.MachO.load(support.macho_path())

    def test_segments_and_entry(self):
        segments = {s.name: s for s in self.image.segments}
        self.assertEqual(list(segments)[:4], ["__PAGEZERO", "__TEXT", "__DATA_CONST",
                                             "__DATA"])
        self.assertEqual(segments["__PAGEZERO"].initprot, 0)
        self.assertEqual(segments["__TEXT"].initprot, macho.VM_PROT_READ | macho.VM_PROT_EXECUTE)
        self.assertEqual(segments["__DATA"].initprot, macho.VM_PROT_READ | macho.VM_PROT_WRITE)
        text = segments["__TEXT"]
        main = self.image.symbols["_main"]
        self.assertEqual(text.vmaddr + self.image.entryoff, main)
        self.assertEqual(self.image.dylibs, ["/usr/lib/libSystem.B.dylib"])
        self.assertFalse(self.image.chained_fixups)
        for section in self.image.sections:
            with self.subTest(section=section.name):
                self.assertNotIn(section.type, macho.THREAD_LOCAL_TYPES)

    def test_imports(self):
        binds = self.image.binds
        names = {b.symbol for b in binds}
        for name in ("_write", "_poll", "___error", "_fstat$INODE64", "__Unwind_Resume",
                     "dyld_stub_binder", "___stderrp", "__DefaultRuneLocale"):
            self.assertIn(name, names)
        lazy = self.image.section("__DATA", "__la_symbol_ptr")
        for bind in binds:
            with self.subTest(symbol=bind.symbol):
                self.assertEqual(bind.dylib, "/usr/lib/libSystem.B.dylib")
                self.assertEqual(bind.addend, 0)
                if bind.lazy:
                    self.assertTrue(lazy.addr <= bind.address < lazy.addr + lazy.size)
        self.assertEqual(len(names), len(binds))  # one slot each

    @needs_objdump
    def test_imports_are_objdumps(self):
        ours = {(b.address, b.symbol) for b in self.image.binds}
        theirs = set()
        for line in (objdump("--bind") + objdump("--lazy-bind")).splitlines():
            match = re.search(r"\s(0x[0-9A-Fa-f]+)\s.*\s(\S+)$", line)
            if match and "libSystem" in line:
                theirs.add((int(match.group(1), 16), match.group(2)))
        self.assertEqual(ours, theirs)

    @needs_objdump
    def test_unwind_table_is_objdumps(self):
        table = macho.UnwindTable(self.image)
        base = self.image.text_base()
        theirs = {}
        for match in re.finditer(r"\[\d+\]: function offset=(0x[0-9a-f]+), "
                                 r"encoding(?:\[\d+\])?=(0x[0-9a-f]+)", objdump("--unwind-info")):
            theirs[base + int(match.group(1), 16)] = int(match.group(2), 16)
        ours = {entry.start: entry.encoding for entry in table.entries}
        self.assertGreater(len(ours), 100)
        self.assertEqual(ours, theirs)

    def test_unwind_lookup(self):
        table = macho.UnwindTable(self.image)
        starts = [e.start for e in table.entries]
        self.assertEqual(starts, sorted(starts))
        for before, after in zip(table.entries, table.entries[1:]):
            self.assertEqual(before.end, after.start)
        main = self.image.symbols["_main"]
        entry = table.find(main + 1)
        self.assertEqual(entry.start, main)
        self.assertIsNone(table.find(self.image.text_base()))  # the header
        got = self.image.section("__DATA_CONST", "__got")
        self.assertEqual(len(table.personalities), 1)
        self.assertTrue(got.addr <= table.personalities[0] < got.addr + got.size)
        except_tab = self.image.section("__TEXT", "__gcc_except_tab")
        with_lsda = [e for e in table.entries if e.lsda]
        self.assertTrue(with_lsda)
        for entry in with_lsda:
            self.assertTrue(entry.encoding & macho.UNWIND_HAS_LSDA)
            self.assertTrue(except_tab.addr <= entry.lsda < except_tab.addr + except_tab.size)

    def test_symbol_end(self):
        start = self.image.symbols["__Znwm"]
        end = self.image.symbol_end(start)
        self.assertGreater(end, start)
        self.assertLess(end - start, 0x100)


class MalformedTest(unittest.TestCase):
    def test_refuses_what_is_not_an_x86_64_executable(self):
        cases = [
            (b"", "too short"),
            (b"\x7fELF" + bytes(60), "not a 64-bit Mach-O"),
            ((0xFEEDFACF).to_bytes(4, "little") + (0x0100000C).to_bytes(4, "little")
             + bytes(24), "not an x86-64"),
            ((0xFEEDFACF).to_bytes(4, "little") + (0x01000007).to_bytes(4, "little")
             + bytes(4) + (6).to_bytes(4, "little") + bytes(16), "not an executable"),
            ((0xFEEDFACF).to_bytes(4, "little") + (0x01000007).to_bytes(4, "little")
             + bytes(4) + (2).to_bytes(4, "little") + bytes(16), "no LC_MAIN"),
        ]
        for data, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(macho.FormatError, message):
                    macho.MachO(data)


if __name__ == "__main__":
    unittest.main()
