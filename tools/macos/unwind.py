"""Exceptions: the two-phase unwinder of the Itanium C++ ABI over the
program's compact unwind table, calling the program's own personality
routine as guest code.

A frame is the list of the 17 DWARF registers of x86-64 (rax .. r15, then
rip) as they stand in that function: rsp just above the return address
that led into the callee, rip that return address.
"""

import struct

import guest as guest_module
import macho
from guest import Jump, Stop

# <mach-o/compact_unwind_encoding.h>
UNWIND_X86_64_MODE_MASK = 0x0F000000
UNWIND_X86_64_MODE_RBP_FRAME = 0x01000000
UNWIND_X86_64_MODE_STACK_IMMD = 0x02000000
UNWIND_X86_64_MODE_STACK_IND = 0x03000000
UNWIND_X86_64_MODE_DWARF = 0x04000000
UNWIND_X86_64_RBP_FRAME_REGISTERS = 0x00007FFF
UNWIND_X86_64_RBP_FRAME_OFFSET = 0x00FF0000
UNWIND_X86_64_FRAMELESS_STACK_SIZE = 0x00FF0000
UNWIND_X86_64_FRAMELESS_STACK_ADJUST = 0x0000E000
UNWIND_X86_64_FRAMELESS_STACK_REG_COUNT = 0x00001C00
UNWIND_X86_64_FRAMELESS_STACK_REG_PERMUTATION = 0x000003FF
UNWIND_X86_64_REG_NONE = 0
UNWIND_X86_64_REG_RBX = 1
UNWIND_X86_64_REG_R12 = 2
UNWIND_X86_64_REG_R13 = 3
UNWIND_X86_64_REG_R14 = 4
UNWIND_X86_64_REG_R15 = 5
UNWIND_X86_64_REG_RBP = 6
UNWIND_PERSONALITY_MASK = 0x30000000

# <unwind.h>: reason codes and actions.
URC_NO_REASON = 0
URC_FOREIGN_EXCEPTION_CAUGHT = 1
URC_FATAL_PHASE2_ERROR = 2
URC_FATAL_PHASE1_ERROR = 3
URC_END_OF_STACK = 5
URC_HANDLER_FOUND = 6
URC_INSTALL_CONTEXT = 7
URC_CONTINUE_UNWIND = 8
UA_SEARCH_PHASE = 1
UA_CLEANUP_PHASE = 2
UA_HANDLER_FRAME = 4

RSP_INDEX = 7
RIP_INDEX = 16
# Compact unwind register numbers -> DWARF register numbers.
_COMPACT_TO_DWARF = {UNWIND_X86_64_REG_RBX: 3, UNWIND_X86_64_REG_R12: 12,
                     UNWIND_X86_64_REG_R13: 13, UNWIND_X86_64_REG_R14: 14,
                     UNWIND_X86_64_REG_R15: 15, UNWIND_X86_64_REG_RBP: 6}


def _bits(value, mask):
    shift = (mask & -mask).bit_length() - 1
    return (value & mask) >> shift


def frameless_registers(count, permutation):
    """Returns the compact register numbers that a frameless encoding saved,
    in the order they lie on the stack, from its count and its permutation
    number."""
    if count > 6:
        raise ValueError("register count %d" % count)
    digits = []
    radices = {6: (120, 24, 6, 2, 1), 5: (120, 24, 6, 2, 1), 4: (60, 12, 3, 1),
               3: (20, 4, 1), 2: (5, 1), 1: (1,), 0: ()}[count]
    for radix in radices:
        digits.append(permutation // radix)
        permutation -= digits[-1] * radix
    if count == 6:
        digits.append(0)
    digits = digits[:count]
    used = [False] * 7
    registers = []
    for digit in digits:
        rank = 0
        for number in range(1, 7):
            if used[number]:
                continue
            if rank == digit:
                registers.append(number)
                used[number] = True
                break
            rank += 1
    return registers


class Unwinder:
    def __init__(self, guest, macho_image):
        self.guest = guest
        self.cpu = guest.cpu
        self.macho = macho_image
        self._table = None
        self.contexts = {}  # guest context address -> frame
        self._free_contexts = []

    @property
    def table(self):
        """The compact unwind table, read at the first throw."""
        if self._table is None:
            self._table = macho.UnwindTable(self.macho)
        return self._table

    def implementations(self):
        return {
            "_Unwind_RaiseException": self.raise_exception,
            "_Unwind_Resume": self.resume,
            "_Unwind_DeleteException": self.delete_exception,
            "_Unwind_GetIP": lambda a: self.contexts[a[0]][RIP_INDEX],
            "_Unwind_SetIP": self._set_ip,
            "_Unwind_SetGR": self._set_gr,
            "_Unwind_GetRegionStart": self._region_start,
            "_Unwind_GetLanguageSpecificData": self._lsda,
        }

    # Frames.

    def caller_frame(self):
        """The frame of the function that called the import now running."""
        regs = self.cpu.regs(guest_module.ALL_REGS)
        sp = regs[RSP_INDEX]
        regs[RIP_INDEX] = self.cpu.u64(sp)
        regs[RSP_INDEX] = sp + 8
        return regs

    def entry(self, frame):
        ip = frame[RIP_INDEX]
        entry = self.table.find(ip - 1)
        if entry is None or entry.encoding & UNWIND_X86_64_MODE_MASK == 0:
            raise Stop("throws through code at 0x%x that has no unwind information"
                       % ip)
        return entry

    def step(self, frame):
        """Returns the frame of the caller of `frame`, or None at the bottom
        of the stack (main's caller, or the runner's call)."""
        entry = self.entry(frame)
        encoding = entry.encoding
        mode = encoding & UNWIND_X86_64_MODE_MASK
        cpu = self.cpu
        new = list(frame)
        if mode == UNWIND_X86_64_MODE_RBP_FRAME:
            offset = _bits(encoding, UNWIND_X86_64_RBP_FRAME_OFFSET)
            locations = _bits(encoding, UNWIND_X86_64_RBP_FRAME_REGISTERS)
            rbp = frame[6]
            saved = rbp - 8 * offset
            for _ in range(5):
                number = locations & 7
                if number != UNWIND_X86_64_REG_NONE:
                    if number not in _COMPACT_TO_DWARF or number == UNWIND_X86_64_REG_RBP:
                        raise Stop("unwinds a frame of register %d at 0x%x"
                                   % (number, frame[RIP_INDEX]))
                    new[_COMPACT_TO_DWARF[number]] = cpu.u64(saved)
                saved += 8
                locations >>= 3
            new[6] = cpu.u64(rbp)
            new[RIP_INDEX] = cpu.u64(rbp + 8)
            new[RSP_INDEX] = rbp + 16
        elif mode in (UNWIND_X86_64_MODE_STACK_IMMD, UNWIND_X86_64_MODE_STACK_IND):
            size_field = _bits(encoding, UNWIND_X86_64_FRAMELESS_STACK_SIZE)
            count = _bits(encoding, UNWIND_X86_64_FRAMELESS_STACK_REG_COUNT)
            permutation = _bits(encoding, UNWIND_X86_64_FRAMELESS_STACK_REG_PERMUTATION)
            if mode == UNWIND_X86_64_MODE_STACK_IMMD:
                stack_size = size_field * 8
            else:
                adjust = _bits(encoding, UNWIND_X86_64_FRAMELESS_STACK_ADJUST)
                sub = struct.unpack("<I", cpu.read(entry.start + size_field, 4))[0]
                stack_size = sub + 8 * adjust
            saved = frame[RSP_INDEX] + stack_size - 8 - 8 * count
            for number in frameless_registers(count, permutation):
                new[_COMPACT_TO_DWARF[number]] = cpu.u64(saved)
                saved += 8
            new[RIP_INDEX] = cpu.u64(saved)
            new[RSP_INDEX] = saved + 8
        else:
            raise Stop("throws through a function at 0x%x whose unwind information "
                       "is DWARF, which this runner does not read" % entry.start)
        if new[RIP_INDEX] in (guest_module.MAIN_RETURN, guest_module.CALL_RETURN):
            return None
        return new

    def personality(self, entry):
        index = _bits(entry.encoding, UNWIND_PERSONALITY_MASK)
        if index == 0:
            return 0
        return self.cpu.u64(self.table.personalities[index - 1])

    # Contexts handed to the personality routine.

    def _context(self, frame):
        address = (self._free_contexts.pop() if self._free_contexts
                   else self.guest.data_alloc(16))
        self.contexts[address] = frame
        return address

    def _release(self, address):
        del self.contexts[address]
        self._free_contexts.append(address)

    def _set_ip(self, a):
        self.contexts[a[0]][RIP_INDEX] = a[1]
        return 0

    def _set_gr(self, a):
        if a[1] > RIP_INDEX:
            raise Stop("calls _Unwind_SetGR on register %d" % a[1])
        self.contexts[a[0]][a[1]] = a[2]
        return 0

    def _region_start(self, a):
        entry = self.table.find(self.contexts[a[0]][RIP_INDEX] - 1)
        return entry.start if entry else 0

    def _lsda(self, a):
        entry = self.table.find(self.contexts[a[0]][RIP_INDEX] - 1)
        return entry.lsda if entry and entry.lsda else 0

    def _call_personality(self, routine, actions, exception, frame):
        exception_class = self.cpu.u64(exception)
        context = self._context(frame)
        try:
            return self.guest.call(routine, 1, actions, exception_class, exception,
                                   context) & 0xFFFFFFFF
        finally:
            self._release(context)

    # The entry points.

    def raise_exception(self, a):
        exception = a[0]
        start = self.caller_frame()
        frame = start
        handler_sp = None
        while frame is not None:
            entry = self.entry(frame)
            routine = self.personality(entry)
            if routine:
                result = self._call_personality(routine, UA_SEARCH_PHASE, exception,
                                                list(frame))
                if result == URC_HANDLER_FOUND:
                    handler_sp = frame[RSP_INDEX]
                    break
                if result != URC_CONTINUE_UNWIND:
                    return URC_FATAL_PHASE1_ERROR
            frame = self.step(frame)
        if handler_sp is None:
            return URC_END_OF_STACK
        self.cpu.put_u64(exception + 16, 0)  # private_1: no stop function
        self.cpu.put_u64(exception + 24, handler_sp)  # private_2
        return self._phase2(exception, start, handler_sp)

    def resume(self, a):
        exception = a[0]
        if self.cpu.u64(exception + 16) != 0:
            raise Stop("resumes a forced unwind, which this runner does not make")
        result = self._phase2(exception, self.caller_frame(),
                              self.cpu.u64(exception + 24))
        if isinstance(result, Jump):
            return result
        raise Stop("calls _Unwind_Resume, whose unwind found no landing pad (reason %d)"
                   % result)

    def _phase2(self, exception, frame, handler_sp):
        while frame is not None:
            entry = self.entry(frame)
            routine = self.personality(entry)
            is_handler = frame[RSP_INDEX] == handler_sp
            if routine:
                actions = UA_CLEANUP_PHASE | (UA_HANDLER_FRAME if is_handler else 0)
                context_frame = list(frame)
                result = self._call_personality(routine, actions, exception,
                                                context_frame)
                if result == URC_INSTALL_CONTEXT:
                    self.cpu.set_regs(guest_module.ALL_REGS, context_frame)
                    return Jump(context_frame[RIP_INDEX])
                if result != URC_CONTINUE_UNWIND:
                    return URC_FATAL_PHASE2_ERROR
            if is_handler:
                return URC_FATAL_PHASE2_ERROR
            frame = self.step(frame)
        return URC_FATAL_PHASE2_ERROR

    def delete_exception(self, a):
        exception = a[0]
        cleanup = self.cpu.u64(exception + 8)
        if cleanup:
            self.guest.call(cleanup, URC_FOREIGN_EXCEPTION_CAUGHT, exception)
        return 0
