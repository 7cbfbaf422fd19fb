"""The unwinder: its numbers against <mach-o/compact_unwind_encoding.h>,
the frameless register permutation against the linker's encoding of it,
and real throws of the program through its cleanups."""

import itertools
import os
import re
import tempfile
import unittest

import support


def link_permutation(registers):
    """Encodes the saved registers (compact numbers 1..6, in stack order) as
    the linker does in a frameless encoding: each register renumbered among
    those not used before it, then the digits in a mixed radix."""
    renumbered = []
    for i, register in enumerate(registers):
        renumbered.append(register - 1 - sum(1 for r in registers[:i] if r < register))
    radices = {6: (120, 24, 6, 2, 1), 5: (120, 24, 6, 2, 1), 4: (60, 12, 3, 1),
               3: (20, 4, 1), 2: (5, 1), 1: (1,), 0: ()}[len(registers)]
    return sum(digit * radix for digit, radix in zip(renumbered, radices))


@support.needs_unicorn
class FramelessTest(unittest.TestCase):
    def test_every_register_order_decodes_as_it_was_encoded(self):
        import unwind
        for count in range(0, 7):
            for registers in itertools.permutations(range(1, 7), count):
                with self.subTest(registers=registers):
                    permutation = link_permutation(list(registers))
                    self.assertLess(permutation, 1 << 10)
                    self.assertEqual(unwind.frameless_registers(count, permutation),
                                     list(registers))


@support.needs_unicorn
@support.needs_sdk
class UnwindConstantsTest(unittest.TestCase):
    def test_numbers_are_the_headers(self):
        import unwind
        table = support.constants("mach-o/compact_unwind_encoding.h")
        names = [n for n in dir(unwind) if n.startswith("UNWIND_")]
        self.assertIn("UNWIND_X86_64_MODE_STACK_IND", names)
        for name in names:
            with self.subTest(name=name):
                self.assertEqual(support.value(table, name), getattr(unwind, name))

    def test_reason_codes_and_actions_are_libunwinds(self):
        # The unwind ABI header of the libc++abi the program links, which
        # zig ships beside the C library headers.
        import unwind
        path = os.path.join(support.sdk_include(), "..", "..", "libunwind", "include",
                            "unwind.h")
        if not os.path.isfile(path):
            self.skipTest("zig's libunwind/include/unwind.h is not beside the SDK headers")
        with open(path, encoding="latin-1") as handle:
            text = handle.read()
        names = [n for n in dir(unwind) if n.startswith(("URC_", "UA_"))]
        self.assertIn("URC_INSTALL_CONTEXT", names)
        for name in names:
            with self.subTest(name=name):
                match = re.search(r"\b_%s\s*=\s*(\d+)" % name, text)
                self.assertIsNotNone(match)
                self.assertEqual(int(match.group(1)), getattr(unwind, name))


@support.needs_unicorn
@support.needs_macho
@support.needs_bash
class ThrowTest(unittest.TestCase):
    """Allocation failures make the program throw std::bad_alloc from deep
    inside, through frames with cleanups, to the handler that reports it."""

    def run_failing(self, args, fail_at, fail_from=False):
        with tempfile.TemporaryDirectory() as scratch:
            count = os.path.join(scratch, "count")
            env = {"KAVROLIN_ALLOC_FAIL_AT": str(fail_at), "KAVROLIN_ALLOC_COUNT_FILE": count}
            if fail_from:
                env["KAVROLIN_ALLOC_FAIL_FROM"] = "1"
            result = support.run_macos(args, env=env, alloc_fail=True)
            with open(count, "rb") as handle:
                return result, handle.read()

    def test_out_of_memory_ends_as_documented(self):
        cases = [
            # args, allocation made to fail, every one from it on
            (["--help"], 1, False),
            (["--help"], 4, False),
            (["--nope"], 2, True),
            (["__complete", "--t"], 3, True),
        ]
        for args, fail_at, fail_from in cases:
            with self.subTest(args=args, fail_at=fail_at, fail_from=fail_from):
                result, count = self.run_failing(args, fail_at, fail_from)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"Error: out of memory\n")
                allocations, failures = count.split()[1], count.split()[3]
                self.assertEqual(int(allocations), fail_at)
                self.assertEqual(int(failures), 1)

    def test_a_failure_that_the_reserve_absorbs_changes_nothing(self):
        # Past the allocations of the run nothing fails: the output is the
        # normal one, and the count file says how many there were.
        plain = support.run_macos(["--help"])
        result, count = self.run_failing(["--help"], 10 ** 6)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, plain.stdout)
        self.assertRegex(count, rb"^allocations [1-9][0-9]* failed 0\n$")


if __name__ == "__main__":
    unittest.main()
