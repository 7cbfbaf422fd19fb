"""macOS's numbers and layouts, as its SDK headers give them, and their
translation to and from this Linux machine's.

Each table names the header it was copied from; the runner's tests read
those headers and check every entry.
"""

import errno as _linux_errno
import os
import select as _linux_select
import struct

# <sys/errno.h>: macOS's errno numbers and the descriptions in the header's
# comments, which are libSystem's strerror texts.
ERRNO = {
    "EPERM": (1, "Operation not permitted"),
    "ENOENT": (2, "No such file or directory"),
    "ESRCH": (3, "No such process"),
    "EINTR": (4, "Interrupted system call"),
    "EIO": (5, "Input/output error"),
    "ENXIO": (6, "Device not configured"),
    "E2BIG": (7, "Argument list too long"),
    "ENOEXEC": (8, "Exec format error"),
    "EBADF": (9, "Bad file descriptor"),
    "ECHILD": (10, "No child processes"),
    "EDEADLK": (11, "Resource deadlock avoided"),
    "ENOMEM": (12, "Cannot allocate memory"),
    "EACCES": (13, "Permission denied"),
    "EFAULT": (14, "Bad address"),
    "ENOTBLK": (15, "Block device required"),
    # libSystem's own text may read "Resource busy"; the header's is kept.
    "EBUSY": (16, "Device / Resource busy"),
    "EEXIST": (17, "File exists"),
    "EXDEV": (18, "Cross-device link"),
    "ENODEV": (19, "Operation not supported by device"),
    "ENOTDIR": (20, "Not a directory"),
    "EISDIR": (21, "Is a directory"),
    "EINVAL": (22, "Invalid argument"),
    "ENFILE": (23, "Too many open files in system"),
    "EMFILE": (24, "Too many open files"),
    "ENOTTY": (25, "Inappropriate ioctl for device"),
    "ETXTBSY": (26, "Text file busy"),
    "EFBIG": (27, "File too large"),
    "ENOSPC": (28, "No space left on device"),
    "ESPIPE": (29, "Illegal seek"),
    "EROFS": (30, "Read-only file system"),
    "EMLINK": (31, "Too many links"),
    "EPIPE": (32, "Broken pipe"),
    "EDOM": (33, "Numerical argument out of domain"),
    "ERANGE": (34, "Result too large"),
    "EAGAIN": (35, "Resource temporarily unavailable"),
    "EINPROGRESS": (36, "Operation now in progress"),
    "EALREADY": (37, "Operation already in progress"),
    "ENOTSOCK": (38, "Socket operation on non-socket"),
    "EDESTADDRREQ": (39, "Destination address required"),
    "EMSGSIZE": (40, "Message too long"),
    "EPROTOTYPE": (41, "Protocol wrong type for socket"),
    "ENOPROTOOPT": (42, "Protocol not available"),
    "EPROTONOSUPPORT": (43, "Protocol not supported"),
    "ESOCKTNOSUPPORT": (44, "Socket type not supported"),
    "ENOTSUP": (45, "Operation not supported"),
    "EPFNOSUPPORT": (46, "Protocol family not supported"),
    "EAFNOSUPPORT": (47, "Address family not supported by protocol family"),
    "EADDRINUSE": (48, "Address already in use"),
    "EADDRNOTAVAIL": (49, "Can't assign requested address"),
    "ENETDOWN": (50, "Network is down"),
    "ENETUNREACH": (51, "Network is unreachable"),
    "ENETRESET": (52, "Network dropped connection on reset"),
    "ECONNABORTED": (53, "Software caused connection abort"),
    "ECONNRESET": (54, "Connection reset by peer"),
    "ENOBUFS": (55, "No buffer space available"),
    "EISCONN": (56, "Socket is already connected"),
    "ENOTCONN": (57, "Socket is not connected"),
    "ESHUTDOWN": (58, "Can't send after socket shutdown"),
    "ETOOMANYREFS": (59, "Too many references: can't splice"),
    "ETIMEDOUT": (60, "Operation timed out"),
    "ECONNREFUSED": (61, "Connection refused"),
    "ELOOP": (62, "Too many levels of symbolic links"),
    "ENAMETOOLONG": (63, "File name too long"),
    "EHOSTDOWN": (64, "Host is down"),
    "EHOSTUNREACH": (65, "No route to host"),
    "ENOTEMPTY": (66, "Directory not empty"),
    "EPROCLIM": (67, "Too many processes"),
    "EUSERS": (68, "Too many users"),
    "EDQUOT": (69, "Disc quota exceeded"),
    "ESTALE": (70, "Stale NFS file handle"),
    "EREMOTE": (71, "Too many levels of remote in path"),
    "EBADRPC": (72, "RPC struct is bad"),
    "ERPCMISMATCH": (73, "RPC version wrong"),
    "EPROGUNAVAIL": (74, "RPC prog. not avail"),
    "EPROGMISMATCH": (75, "Program version wrong"),
    "EPROCUNAVAIL": (76, "Bad procedure for program"),
    "ENOLCK": (77, "No locks available"),
    "ENOSYS": (78, "Function not implemented"),
    "EFTYPE": (79, "Inappropriate file type or format"),
    "EAUTH": (80, "Authentication error"),
    "ENEEDAUTH": (81, "Need authenticator"),
    "EPWROFF": (82, "Device power is off"),
    "EDEVERR": (83, "Device error, e.g. paper out"),
    "EOVERFLOW": (84, "Value too large to be stored in data type"),
    "EBADEXEC": (85, "Bad executable"),
    "EBADARCH": (86, "Bad CPU type in executable"),
    "ESHLIBVERS": (87, "Shared library version mismatch"),
    "EBADMACHO": (88, "Malformed Macho file"),
    "ECANCELED": (89, "Operation canceled"),
    "EIDRM": (90, "Identifier removed"),
    "ENOMSG": (91, "No message of desired type"),
    "EILSEQ": (92, "Illegal byte sequence"),
    "ENOATTR": (93, "Attribute not found"),
    "EBADMSG": (94, "Bad message"),
    # For EMULTIHOP and ENOLINK libSystem's texts may name the errno
    # ("EMULTIHOP (Reserved)"); the header's are kept.
    "EMULTIHOP": (95, "Reserved"),
    "ENODATA": (96, "No message available on STREAM"),
    "ENOLINK": (97, "Reserved"),
    "ENOSR": (98, "No STREAM resources"),
    "ENOSTR": (99, "Not a STREAM"),
    "EPROTO": (100, "Protocol error"),
    "ETIME": (101, "STREAM ioctl timeout"),
    "EOPNOTSUPP": (102, "Operation not supported on socket"),
    "ENOPOLICY": (103, "No such policy registered"),
    "ENOTRECOVERABLE": (104, "State not recoverable"),
    "EOWNERDEAD": (105, "Previous owner died"),
    "EQFULL": (106, "Interface output queue is full"),
}

def _linux_to_darwin_errno():
    table = {}
    for name, (number, _text) in ERRNO.items():
        linux = getattr(_linux_errno, name, None)
        if linux is not None:
            # On Linux ENOTSUP and EOPNOTSUPP share one number; macOS tells
            # them apart, and a Linux call that fails with it most often
            # means "not supported" by the object, so ENOTSUP wins.
            if linux in table and name == "EOPNOTSUPP":
                continue
            table[linux] = number
    return table


# Linux errno number -> macOS errno number, for every name both have.
LINUX_TO_DARWIN_ERRNO = _linux_to_darwin_errno()
DARWIN_EIO = ERRNO["EIO"][0]
DARWIN_STRERROR = {number: text for number, text in ERRNO.values()}


def darwin_errno(linux_errno):
    """Returns macOS's number for Linux errno `linux_errno`; one without a
    macOS counterpart reads as EIO, the generic failure."""
    return LINUX_TO_DARWIN_ERRNO.get(linux_errno, DARWIN_EIO)


def strerror(number):
    """Returns libSystem's strerror text for macOS errno `number`."""
    text = DARWIN_STRERROR.get(number)
    if text is not None:
        return text
    if number == 0:
        return "Undefined error: 0"
    return "Unknown error: %d" % number


# <sys/fcntl.h>: the open flags that this runner carries over, each with
# Linux's flag of the same name. Any other bit stops the run.
OPEN_FLAGS = {
    "O_NONBLOCK": 0x00000004,
    "O_APPEND": 0x00000008,
    "O_NOFOLLOW": 0x00000100,
    "O_CREAT": 0x00000200,
    "O_TRUNC": 0x00000400,
    "O_EXCL": 0x00000800,
    "O_NOCTTY": 0x00020000,
    "O_DIRECTORY": 0x00100000,
    "O_CLOEXEC": 0x01000000,
}
O_ACCMODE = 0x0003  # O_RDONLY 0, O_WRONLY 1, O_RDWR 2: the same on Linux


class Untranslatable(Exception):
    """A value with bits that this runner does not translate."""

    def __init__(self, bits):
        super().__init__("0x%x" % bits)
        self.bits = bits


def _linux_bits(value, table, linux_names):
    """Returns Linux's bits for the macOS bits of `value` that `table` names,
    each taken by its name from `linux_names`; raises Untranslatable with
    the bits the table does not know."""
    result = 0
    rest = value
    for name, bit in table.items():
        if rest & bit:
            result |= getattr(linux_names, name)
            rest &= ~bit
    if rest:
        raise Untranslatable(rest)
    return result


def linux_open_flags(flags):
    """Returns Linux's open flags for macOS's `flags`; raises Untranslatable
    with the bits it does not know."""
    return (flags & O_ACCMODE) | _linux_bits(flags & ~O_ACCMODE, OPEN_FLAGS, os)


# <sys/poll.h>: macOS's poll events, each with Linux's event of the same
# name. POLLWRNORM is POLLOUT on macOS.
POLL_EVENTS = {
    "POLLIN": 0x0001,
    "POLLPRI": 0x0002,
    "POLLOUT": 0x0004,
    "POLLRDNORM": 0x0040,
    "POLLRDBAND": 0x0080,
    "POLLWRBAND": 0x0100,
    "POLLERR": 0x0008,
    "POLLHUP": 0x0010,
    "POLLNVAL": 0x0020,
}
POLLWRNORM = POLL_EVENTS["POLLOUT"]


def linux_poll_events(events):
    """Returns Linux's events for macOS's `events`; raises Untranslatable
    with the bits it does not know (the vnode events of macOS)."""
    return _linux_bits(events, POLL_EVENTS, _linux_select)


def darwin_poll_events(events):
    """Returns macOS's events for Linux's `events`; Linux's POLLWRNORM reads
    as POLLOUT, and events macOS has no name for (POLLRDHUP, POLLMSG) are
    dropped, since macOS would not report them."""
    result = 0
    for name, bit in POLL_EVENTS.items():
        if events & getattr(_linux_select, name):
            result |= bit
    if events & _linux_select.POLLWRNORM:
        result |= POLLWRNORM
    return result


# <sys/stat.h>, struct stat with a 64-bit inode (__DARWIN_STRUCT_STAT64 with
# struct timespec times): what fstat$INODE64 fills in, 144 bytes.
STAT64_FIELDS = (
    ("st_dev", "i"), ("st_mode", "H"), ("st_nlink", "H"), ("st_ino", "Q"),
    ("st_uid", "I"), ("st_gid", "I"), ("st_rdev", "i"), ("_pad", "4x"),
    ("st_atimespec", "qq"), ("st_mtimespec", "qq"), ("st_ctimespec", "qq"),
    ("st_birthtimespec", "qq"), ("st_size", "q"), ("st_blocks", "q"),
    ("st_blksize", "i"), ("st_flags", "I"), ("st_gen", "I"), ("st_lspare", "i"),
    ("st_qspare", "qq"),
)
STAT64 = struct.Struct("<" + "".join(code for _name, code in STAT64_FIELDS))
assert STAT64.size == 144


def darwin_dev(linux_dev):
    """macOS's dev_t: the major number in the top 8 bits, the minor in the
    low 24 (<sys/types.h> makedev)."""
    return ((os.major(linux_dev) << 24) | (os.minor(linux_dev) & 0xFFFFFF)) & 0xFFFFFFFF


def _signed32(value):
    return value - (1 << 32) if value >= 1 << 31 else value


def pack_stat64(info):
    """Returns the bytes of macOS's struct stat for `info`, an
    os.stat_result of this machine. The file type bits of st_mode are the
    same on both systems. Linux's fstat gives no birth time; it reads as
    zero, which macOS reports where a file system keeps none."""

    def timespec(ns):
        return divmod(ns, 1000000000)

    return STAT64.pack(
        _signed32(darwin_dev(info.st_dev)), info.st_mode & 0xFFFF,
        min(info.st_nlink, 0xFFFF), info.st_ino, info.st_uid, info.st_gid,
        _signed32(darwin_dev(info.st_rdev)),
        *timespec(info.st_atime_ns), *timespec(info.st_mtime_ns), *timespec(info.st_ctime_ns),
        0, 0, info.st_size, info.st_blocks, info.st_blksize, 0, 0, 0, 0, 0)


# <_ctype.h>: the class bits of the rune table.
CTYPE = {
    "_CTYPE_A": 0x00000100, "_CTYPE_C": 0x00000200, "_CTYPE_D": 0x00000400,
    "_CTYPE_G": 0x00000800, "_CTYPE_L": 0x00001000, "_CTYPE_P": 0x00002000,
    "_CTYPE_S": 0x00004000, "_CTYPE_U": 0x00008000, "_CTYPE_X": 0x00010000,
    "_CTYPE_B": 0x00020000, "_CTYPE_R": 0x00040000, "_CTYPE_SW1": 0x40000000,
}
CACHED_RUNES = 256  # <runetype.h> _CACHED_RUNES
RUNE_MAGIC_A = b"RuneMagA"  # <runetype.h> _RUNE_MAGIC_A


def c_locale_runetype(c):
    """Returns the __runetype entry of the C locale for byte `c`: the
    classes of ASCII as the C standard gives them, a hexadecimal digit's
    value in the low bits, and one column of width for a printable one.
    Bytes from 128 on belong to no class."""
    if c >= 128:
        return 0
    b = bytes([c])
    bits = 0
    if c < 32 or c == 127:
        bits |= CTYPE["_CTYPE_C"]
    if c in (9, 10, 11, 12, 13, 32):
        bits |= CTYPE["_CTYPE_S"]
    if c in (9, 32):
        bits |= CTYPE["_CTYPE_B"]
    if 32 <= c < 127:
        bits |= CTYPE["_CTYPE_R"] | CTYPE["_CTYPE_SW1"]
    if 33 <= c < 127:
        bits |= CTYPE["_CTYPE_G"]
        if not b.isalnum():
            bits |= CTYPE["_CTYPE_P"]
    if b.isupper():
        bits |= CTYPE["_CTYPE_U"] | CTYPE["_CTYPE_A"]
    if b.islower():
        bits |= CTYPE["_CTYPE_L"] | CTYPE["_CTYPE_A"]
    if b.isdigit():
        bits |= CTYPE["_CTYPE_D"] | CTYPE["_CTYPE_X"] | (c - ord("0"))
    elif b in b"abcdefABCDEF":
        bits |= CTYPE["_CTYPE_X"] | (int(b, 16))
    return bits


# <runetype.h> _RuneLocale: offsets of the fields this runner fills in.
RUNE_INVALID_OFFSET = 56
RUNE_RUNETYPE_OFFSET = 60
RUNE_MAPLOWER_OFFSET = RUNE_RUNETYPE_OFFSET + 4 * CACHED_RUNES
RUNE_MAPUPPER_OFFSET = RUNE_MAPLOWER_OFFSET + 4 * CACHED_RUNES
RUNE_LOCALE_SIZE = 3208


def c_rune_locale(sgetrune, sputrune):
    """Returns the bytes of the C locale's _RuneLocale, its two conversion
    function pointers set to `sgetrune` and `sputrune`."""
    table = bytearray(RUNE_LOCALE_SIZE)
    table[0:8] = RUNE_MAGIC_A
    table[8:12] = b"NONE"
    struct.pack_into("<QQi", table, 40, sgetrune, sputrune, 0xFFFD)
    for c in range(CACHED_RUNES):
        lower = c + 32 if 65 <= c <= 90 else c
        upper = c - 32 if 97 <= c <= 122 else c
        struct.pack_into("<I", table, RUNE_RUNETYPE_OFFSET + 4 * c, c_locale_runetype(c))
        struct.pack_into("<i", table, RUNE_MAPLOWER_OFFSET + 4 * c, lower)
        struct.pack_into("<i", table, RUNE_MAPUPPER_OFFSET + 4 * c, upper)
    return bytes(table)


# <sys/signal.h>: macOS's numbers of the signals a run can end with. The
# runner ends by Linux's signal of the same name (SIGBUS is 7 there).
SIGNALS = {"SIGILL": 4, "SIGTRAP": 5, "SIGABRT": 6, "SIGBUS": 10, "SIGSEGV": 11,
           "SIGPIPE": 13}
