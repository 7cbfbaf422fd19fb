"""Every translated number against the SDK header it came from, and against
Python's own constants for the Linux side."""

import errno
import itertools
import os
import re
import select
import signal
import tempfile
import unittest

import support

import darwin


@support.needs_sdk
class ErrnoTest(unittest.TestCase):
    def test_numbers_and_texts_are_the_headers(self):
        table = support.defines("sys/errno.h")
        for name, (number, text) in darwin.ERRNO.items():
            with self.subTest(name=name):
                self.assertEqual(support.value(table, name), number)
                self.assertEqual(text, table[name][1])
        # Every errno the header gives a number up to ELAST is in the table.
        last = support.value(table, "ELAST")
        numbered = {name for name, (text, _c) in table.items()
                    if re.fullmatch(r"E[A-Z0-9]+", name) and text.isdigit()
                    and int(text) <= last and name != "ELAST"}
        self.assertEqual(numbered, set(darwin.ERRNO))

    def test_linux_numbers_translate_by_name(self):
        for name, (number, _text) in darwin.ERRNO.items():
            linux = getattr(errno, name, None)
            if linux is None or name == "EOPNOTSUPP":
                continue
            with self.subTest(name=name):
                self.assertEqual(darwin.darwin_errno(linux), number)
        # The numbers this program meets most, spelled out: they differ.
        self.assertEqual(darwin.darwin_errno(errno.EAGAIN), 35)
        self.assertEqual(darwin.darwin_errno(errno.EWOULDBLOCK), 35)
        self.assertEqual(darwin.darwin_errno(errno.EDQUOT), 69)
        self.assertEqual(darwin.darwin_errno(errno.ENOSPC), 28)
        self.assertEqual(darwin.darwin_errno(errno.EOPNOTSUPP), 45)  # ENOTSUP
        # A Linux number macOS has no name for reads as EIO.
        self.assertEqual(darwin.darwin_errno(errno.ECHRNG), 5)

    def test_strerror_of_unknown_numbers(self):
        self.assertEqual(darwin.strerror(0), "Undefined error: 0")
        self.assertEqual(darwin.strerror(107), "Unknown error: 107")
        self.assertEqual(darwin.strerror(-1), "Unknown error: -1")
        self.assertEqual(darwin.strerror(28), "No space left on device")


@support.needs_sdk
class OpenFlagsTest(unittest.TestCase):
    def test_flags_are_the_headers_and_linux_names(self):
        table = support.defines("sys/fcntl.h")
        self.assertEqual(support.value(table, "O_ACCMODE"), darwin.O_ACCMODE)
        for name, bit in darwin.OPEN_FLAGS.items():
            with self.subTest(name=name):
                self.assertEqual(support.value(table, name), bit)
                self.assertEqual(darwin.linux_open_flags(bit), getattr(os, name))
        for mode in ("O_RDONLY", "O_WRONLY", "O_RDWR"):
            self.assertEqual(darwin.linux_open_flags(support.value(table, mode)),
                             getattr(os, mode))

    def test_combinations_and_unknown_bits(self):
        table = support.defines("sys/fcntl.h")
        flags = (support.value(table, "O_WRONLY") | support.value(table, "O_CREAT")
                 | support.value(table, "O_APPEND") | support.value(table, "O_CLOEXEC"))
        self.assertEqual(darwin.linux_open_flags(flags),
                         os.O_WRONLY | os.O_CREAT | os.O_APPEND | os.O_CLOEXEC)
        for name in ("O_SHLOCK", "O_EXLOCK", "O_EVTONLY", "O_SYMLINK", "O_NOFOLLOW_ANY"):
            with self.subTest(name=name):
                bit = support.value(table, name)
                with self.assertRaises(darwin.Untranslatable) as caught:
                    darwin.linux_open_flags(bit | 1)
                self.assertEqual(caught.exception.bits, bit)


@support.needs_sdk
class PollTest(unittest.TestCase):
    def test_events_are_the_headers_and_linux_names(self):
        table = support.defines("sys/poll.h")
        for name, bit in darwin.POLL_EVENTS.items():
            with self.subTest(name=name):
                self.assertEqual(support.value(table, name), bit)
                linux = getattr(select, name)
                self.assertEqual(darwin.linux_poll_events(bit), linux)
                self.assertEqual(darwin.darwin_poll_events(linux), bit)
        self.assertEqual(support.value(table, "POLLWRNORM"), darwin.POLLWRNORM)
        # Linux's POLLWRNORM is a bit of its own; it reads as POLLOUT.
        self.assertEqual(darwin.darwin_poll_events(select.POLLWRNORM | select.POLLOUT),
                         support.value(table, "POLLOUT"))
        for name in ("POLLEXTEND", "POLLATTRIB", "POLLNLINK", "POLLWRITE"):
            with self.subTest(name=name):
                with self.assertRaises(darwin.Untranslatable):
                    darwin.linux_poll_events(support.value(table, name))


@support.needs_sdk
class StatTest(unittest.TestCase):
    def test_fields_are_the_headers_in_order(self):
        with open(support.header("sys/stat.h"), encoding="latin-1") as handle:
            text = handle.read()
        block = text[text.index("#define __DARWIN_STRUCT_STAT64 {"):]
        block = block[:block.index("}")]
        names = re.findall(r"\b(st_\w+|__DARWIN_STRUCT_STAT64_TIMES)\b", block)
        times = ["st_atimespec", "st_mtimespec", "st_ctimespec", "st_birthtimespec"]
        names = list(itertools.chain.from_iterable(
            times if n == "__DARWIN_STRUCT_STAT64_TIMES" else [n] for n in names))
        ours = [n for n, _code in darwin.STAT64_FIELDS if n != "_pad"]
        self.assertEqual(ours, names)
        # dev_t is 4 bytes, mode_t and nlink_t 2, the inode 8, and the
        # timespecs start 8-aligned after st_rdev: 144 bytes in all.
        self.assertEqual(darwin.STAT64.size, 144)
        # The file type bits, which pack_stat64 carries over unchanged.
        self.assertEqual(support.value(support.defines("sys/_types/_s_ifmt.h"), "S_IFMT"),
                         0o170000)
        for mode in ("S_IFREG", "S_IFDIR", "S_IFIFO", "S_IFCHR", "S_IFLNK",
                     "S_IFSOCK", "S_IFBLK"):
            with self.subTest(mode=mode):
                self.assertEqual(support.value(support.defines("sys/_types/_s_ifmt.h"), mode),
                                 getattr(__import__("stat"), mode))

    def test_a_file_packs_where_macos_reads_it(self):
        with tempfile.NamedTemporaryFile() as handle:
            handle.write(b"x" * 1234)
            handle.flush()
            info = os.fstat(handle.fileno())
        packed = darwin.pack_stat64(info)
        fields = darwin.STAT64.unpack(packed)
        self.assertEqual(len(packed), 144)
        self.assertEqual(int.from_bytes(packed[4:6], "little"), info.st_mode)
        self.assertEqual(int.from_bytes(packed[8:16], "little"), info.st_ino)
        self.assertEqual(int.from_bytes(packed[96:104], "little"), 1234)
        self.assertEqual(int.from_bytes(packed[48:56], "little"), int(info.st_mtime))
        self.assertEqual(int.from_bytes(packed[112:116], "little"), info.st_blksize)
        self.assertEqual(fields[0] & 0xFFFFFF, os.minor(info.st_dev))


@support.needs_sdk
class RuneTableTest(unittest.TestCase):
    def test_class_bits_are_the_headers(self):
        table = support.defines("_ctype.h")
        for name, bit in darwin.CTYPE.items():
            with self.subTest(name=name):
                self.assertEqual(support.value(table, name), bit)
        runetype = support.defines("runetype.h")
        self.assertEqual(support.value(runetype, "_CACHED_RUNES"), darwin.CACHED_RUNES)
        self.assertEqual(runetype["_RUNE_MAGIC_A"][0], '"%s"' % darwin.RUNE_MAGIC_A.decode())

    def test_c_locale_classes(self):
        bits = darwin.CTYPE
        cases = [
            (" ", {"_CTYPE_S", "_CTYPE_B", "_CTYPE_R"}, {"_CTYPE_G"}),
            ("\t", {"_CTYPE_S", "_CTYPE_B", "_CTYPE_C"}, {"_CTYPE_R"}),
            ("\n", {"_CTYPE_S", "_CTYPE_C"}, {"_CTYPE_B"}),
            ("7", {"_CTYPE_D", "_CTYPE_X", "_CTYPE_G"}, {"_CTYPE_A", "_CTYPE_P"}),
            ("f", {"_CTYPE_L", "_CTYPE_A", "_CTYPE_X"}, {"_CTYPE_U", "_CTYPE_D"}),
            ("Q", {"_CTYPE_U", "_CTYPE_A"}, {"_CTYPE_X", "_CTYPE_L"}),
            ("-", {"_CTYPE_P", "_CTYPE_G", "_CTYPE_R"}, {"_CTYPE_A"}),
            ("\x7f", {"_CTYPE_C"}, {"_CTYPE_R", "_CTYPE_S"}),
        ]
        for char, present, absent in cases:
            with self.subTest(char=char):
                entry = darwin.c_locale_runetype(ord(char))
                for name in present:
                    self.assertTrue(entry & bits[name], name)
                for name in absent:
                    self.assertFalse(entry & bits[name], name)
        self.assertEqual(darwin.c_locale_runetype(ord("7")) & 0xFF, 7)
        self.assertEqual(darwin.c_locale_runetype(ord("F")) & 0xFF, 15)
        self.assertEqual(darwin.c_locale_runetype(0xE9), 0)
        locale = darwin.c_rune_locale(1, 2)
        self.assertEqual(len(locale), darwin.RUNE_LOCALE_SIZE)
        self.assertEqual(locale[:8], b"RuneMagA")
        upper_a = darwin.RUNE_MAPUPPER_OFFSET + 4 * ord("a")
        self.assertEqual(int.from_bytes(locale[upper_a:upper_a + 4], "little"), ord("A"))


@support.needs_sdk
class SignalTest(unittest.TestCase):
    def test_signals_are_the_headers_and_named_on_linux(self):
        table = support.defines("sys/signal.h")
        for name, number in darwin.SIGNALS.items():
            with self.subTest(name=name):
                self.assertEqual(support.value(table, name), number)
                self.assertTrue(hasattr(signal, name))


if __name__ == "__main__":
    unittest.main()
