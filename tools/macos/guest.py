"""The guest process: the program's image and stack in emulated memory, the
loop that runs it, calls into its code, and the ways a run ends (exit
status, death by a signal, a loud stop)."""

import os
import signal
import struct

import engine
from engine import UC, X86
import macho

# Imports are bound to addresses in this unmapped range, 16 bytes apart: a
# call to one makes the CPU fetch there, which stops it, and the run loop
# carries out the function.
IMPORT_BASE = 0x7F0000000000
IMPORT_STRIDE = 16
IMPORT_LIMIT = IMPORT_BASE + 0x100000
# Return addresses of guest code called from the runner, and of main.
CALL_RETURN = IMPORT_LIMIT + 0x1000
MAIN_RETURN = IMPORT_LIMIT + 0x2000

STACK_TOP = 0x7FF7C0000000
STACK_SIZE = 8 << 20
DATA_BASE = 0x500000000000  # the runner's own guest data
DATA_SIZE = 1 << 20
SCRATCH_BASE = 0x510000000000  # bytes that the runner makes for the guest

ALL_REGS = engine.DWARF_REGS  # rax..r15, rip
ARGS_AND_SP = engine.ARG_REGS + (engine.RSP,)


class Stop(Exception):
    """A loud stop: the run cannot go on faithfully; the message says why."""


class Exit(Exception):
    def __init__(self, status):
        super().__init__(status)
        self.status = status


class Die(Exception):
    """The guest dies by a signal (named as on Linux)."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


class Jump:
    """Returned by an import's handler that has set every register itself:
    the run goes on at `pc`, not at the caller's return address."""

    def __init__(self, pc):
        self.pc = pc


class Guest:
    def __init__(self, image, program, argv, envp):
        self.macho = image
        self.program = program
        self.name = os.path.basename(program).decode("utf-8", "replace") or "program"
        self.cpu = engine.Engine()
        self.handlers = {}  # import address -> (C name, handler)
        self.import_names = []  # by index in the import range
        self._fetch = None
        self._fault = None
        self._interrupt = None
        self._data_next = DATA_BASE
        self._scratch = None
        self._load_image()
        self._data = self.cpu.map(DATA_BASE, DATA_SIZE, UC.UC_PROT_READ | UC.UC_PROT_WRITE)
        self.stack = self.cpu.map(STACK_TOP - STACK_SIZE, STACK_SIZE,
                                  UC.UC_PROT_READ | UC.UC_PROT_WRITE)
        self.argc, self.argv, self.envp, self.apple = self._build_stack(argv, envp)
        self._install_hooks()

    # Loading.

    def _load_image(self):
        image = self.macho
        if image.chained_fixups:
            raise Stop("uses LC_DYLD_CHAINED_FIXUPS, which this runner does not load")
        for section in image.sections:
            if section.type in macho.THREAD_LOCAL_TYPES:
                raise Stop("has thread-local variables (%s,%s), which this runner "
                           "does not provide" % (section.segname, section.name))
            if section.type in (macho.S_MOD_TERM_FUNC_POINTERS, macho.S_INIT_FUNC_OFFSETS):
                raise Stop("has an initializer or finalizer section (%s,%s) that this "
                           "runner does not run" % (section.segname, section.name))
        # Every segment goes where it was linked: with no slide the rebase
        # table has nothing to change.
        for segment in image.segments:
            if segment.vmsize == 0 or segment.initprot == 0:
                continue  # __PAGEZERO stays unmapped, so that NULL faults
            region = self.cpu.map(segment.vmaddr, segment.vmsize, segment.initprot & 7)
            size = min(segment.filesize, segment.vmsize)
            region.view[:size] = image.data[segment.fileoff:segment.fileoff + size]

    def data_alloc(self, size, contents=b""):
        """Returns guest memory of `size` bytes from the runner's own data,
        holding `contents`."""
        address = self._data_next
        self._data_next = (address + size + 15) & ~15
        if self._data_next > DATA_BASE + DATA_SIZE:
            raise Stop("needs more than the runner's own guest data holds")
        if contents:
            self.cpu.write(address, contents)
        return address

    def _build_stack(self, argv, envp):
        """Lays out the strings and the argv, envp and apple arrays at the top
        of the stack as the kernel and dyld do; returns their addresses."""
        apple = [b"executable_path=" + self.program]
        strings = bytearray()
        offsets = []
        for item in argv + envp + apple:
            offsets.append(len(strings))
            strings += item + b"\0"
        base = (STACK_TOP - 64 - len(strings)) & ~15
        self.cpu.write(base, bytes(strings))
        pointers = [base + offset for offset in offsets]
        n_arg, n_env = len(argv), len(envp)
        table = (pointers[:n_arg] + [0] + pointers[n_arg:n_arg + n_env] + [0]
                 + pointers[n_arg + n_env:] + [0])
        table_base = (base - 8 * len(table)) & ~15
        self.cpu.write(table_base, struct.pack("<%dQ" % len(table), *table))
        self.sp = table_base - 16
        argv_addr = table_base
        envp_addr = argv_addr + 8 * (n_arg + 1)
        apple_addr = envp_addr + 8 * (n_env + 1)
        self.env_strings = [(envp[i], pointers[n_arg + i]) for i in range(n_env)]
        return n_arg, argv_addr, envp_addr, apple_addr

    # Imports.

    def bind_imports(self, implementations, data_symbols):
        """Fills every bound slot: a data symbol with the address that
        `data_symbols` gives, a function with its address in the import
        range, whose handler is `implementations`[name] or a loud stop."""
        by_symbol = {}
        for bind in self.macho.binds:
            name = bind.symbol[1:] if bind.symbol.startswith("_") else bind.symbol
            if bind.dylib != "/usr/lib/libSystem.B.dylib":
                raise Stop("imports %s from %s, which this runner does not provide"
                           % (name, bind.dylib))
            if name in data_symbols:
                value = data_symbols[name]
            else:
                value = by_symbol.get(name)
                if value is None:
                    value = IMPORT_BASE + IMPORT_STRIDE * len(self.import_names)
                    self.import_names.append(name)
                    by_symbol[name] = value
                    handler = implementations.get(name)
                    self.handlers[value] = (name, handler)
            self.cpu.put_u64(bind.address, value + bind.addend)

    def refused_address(self, name):
        """Returns an address in the import range whose call stops the run,
        naming `name`."""
        address = IMPORT_BASE + IMPORT_STRIDE * len(self.import_names)
        self.import_names.append(name)
        self.handlers[address] = (name, None)
        return address

    def scratch(self, data):
        """Returns the guest address of a copy of `data`, in a buffer of the
        runner's own that the next call overwrites."""
        if self._scratch is None or self._scratch.size < len(data):
            if self._scratch is not None:
                self.cpu.unmap(self._scratch)
            self._scratch = self.cpu.map(SCRATCH_BASE, max(len(data), 1 << 16),
                                         UC.UC_PROT_READ | UC.UC_PROT_WRITE)
        self._scratch.view[:len(data)] = data
        return SCRATCH_BASE

    def missing(self, name):
        return Stop("calls %s, which this runner does not provide" % name)

    # Hooks.

    def _install_hooks(self):
        def on_fetch(_uc, _kind, address, _size, _value, _data):
            self._fetch = address
            return False

        def on_data(_uc, kind, address, _size, _value, _data):
            self._fault = (kind, address)
            return False

        def on_interrupt(_uc, number, _data):
            self._interrupt = number
            self.cpu.stop()

        def on_syscall(_uc, _data):
            self._interrupt = "syscall"
            self.cpu.stop()

        cpu = self.cpu
        cpu.hook(UC.UC_HOOK_MEM_FETCH_UNMAPPED, on_fetch, engine.MEM_INVALID_CB)
        cpu.hook(UC.UC_HOOK_MEM_READ_UNMAPPED | UC.UC_HOOK_MEM_WRITE_UNMAPPED
                 | UC.UC_HOOK_MEM_PROT, on_data, engine.MEM_INVALID_CB)
        cpu.hook(UC.UC_HOOK_INTR, on_interrupt, engine.INTR_CB)
        cpu.hook(UC.UC_HOOK_INSN, on_syscall, engine.INSN_CB, 1, 0,
                 X86.UC_X86_INS_SYSCALL)

    def import_at(self, address):
        if IMPORT_BASE <= address < IMPORT_LIMIT:
            index = (address - IMPORT_BASE) // IMPORT_STRIDE
            if index < len(self.import_names):
                return self.import_names[index]
        return None

    # Running.

    def run(self, pc, until):
        """Runs guest code from `pc` until it returns to `until`."""
        cpu = self.cpu
        handlers = self.handlers
        while True:
            self._fetch = self._fault = self._interrupt = None
            status = cpu.start(pc)
            fetched = self._fetch
            if fetched is not None:
                if fetched == until:
                    return
                entry = handlers.get(fetched)
                if entry is None:
                    if fetched in (CALL_RETURN, MAIN_RETURN):
                        raise Stop("returned to the runner out of turn")
                    raise Die(signal.SIGSEGV)
                name, handler = entry
                if handler is None:
                    raise self.missing(name)
                args = cpu.regs(ARGS_AND_SP)
                result = handler(args)
                if isinstance(result, Jump):
                    pc = result.pc
                    continue
                sp = args[6]
                pc = cpu.u64(sp)
                cpu.set_regs((engine.RAX, engine.RSP), (result, sp + 8))
                continue
            self._end(status)

    def _end(self, status):
        """Turns a run that the CPU ended into the guest's fate."""
        if self._fault is not None:
            kind, address = self._fault
            name = self.import_at(address)
            if name is not None:
                raise Stop("reads or writes %s, which this runner does not provide" % name)
            if kind in (UC.UC_MEM_READ_UNMAPPED, UC.UC_MEM_WRITE_UNMAPPED):
                raise Die(signal.SIGSEGV)
            # A page that is mapped but not for this access: macOS reports a
            # protection failure as SIGBUS.
            raise Die(signal.SIGBUS)
        if self._interrupt is not None:
            if self._interrupt == 3:
                raise Die(signal.SIGTRAP)
            if self._interrupt == 6:
                raise Die(signal.SIGILL)
            raise Stop("executes %s, which this runner does not emulate"
                       % ("a system call" if self._interrupt == "syscall"
                          else "interrupt %d" % self._interrupt))
        if status == UC.UC_ERR_INSN_INVALID:
            raise Die(signal.SIGILL)
        if status in (UC.UC_ERR_READ_UNMAPPED, UC.UC_ERR_WRITE_UNMAPPED,
                      UC.UC_ERR_FETCH_UNMAPPED):
            raise Die(signal.SIGSEGV)
        if status in (UC.UC_ERR_READ_PROT, UC.UC_ERR_WRITE_PROT, UC.UC_ERR_FETCH_PROT):
            raise Die(signal.SIGBUS)
        raise Stop("stopped the emulated CPU (status %d at 0x%x)"
                   % (status, self.cpu.reg(engine.RIP)))

    def call(self, function, *args):
        """Calls guest `function` with integer `args` as the SysV ABI does,
        below the current stack and its red zone; returns its RAX. Every
        register is as before afterwards."""
        cpu = self.cpu
        saved = cpu.regs(ALL_REGS)
        sp = ((saved[7] - 128) & ~15) - 8
        cpu.put_u64(sp, CALL_RETURN)
        regs = list(engine.ARG_REGS[:len(args)]) + [engine.RSP]
        cpu.set_regs(tuple(regs), list(args) + [sp])
        self.run(function, CALL_RETURN)
        result = cpu.reg(engine.RAX)
        cpu.set_regs(ALL_REGS, saved)
        return result

    def start_main(self):
        """Runs the initializers and main as dyld does; returns main's
        status."""
        cpu = self.cpu
        sp = self.sp & ~15
        cpu.set_reg(engine.RSP, sp)
        for section in self.macho.sections:
            if section.type == macho.S_MOD_INIT_FUNC_POINTERS:
                for pos in range(section.addr, section.addr + section.size, 8):
                    self.call(cpu.u64(pos), self.argc, self.argv, self.envp, self.apple,
                              self.program_vars())
        sp -= 8
        cpu.put_u64(sp, MAIN_RETURN)
        cpu.set_regs(engine.ARG_REGS[:4] + (engine.RSP,),
                     (self.argc, self.argv, self.envp, self.apple, sp))
        self.run(self.macho.text_base() + self.macho.entryoff, MAIN_RETURN)
        return cpu.reg(engine.RAX) & 0xFFFFFFFF

    def program_vars(self):
        """dyld's ProgramVars, which initializers get as their fifth
        argument: the header, then pointers to argc, argv, environ and the
        program's name."""
        base = self.macho.text_base()
        slots = self.data_alloc(32, struct.pack("<QQQQ", self.argc, self.argv, self.envp,
                                                self.cpu.u64(self.argv)))
        return self.data_alloc(40, struct.pack("<5Q", base, slots, slots + 8, slots + 16,
                                               slots + 24))
