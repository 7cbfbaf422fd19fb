# Read by CMake after its rules for Apple's clang, for the zig toolchain of
# zig-macos.cmake: zig's Mach-O linker takes no -v, so the verbose flag with
# which CMake finds the compiler's implicit directories is the compiler's
# alone.
set(CMAKE_C_VERBOSE_FLAG "-v")
set(CMAKE_CXX_VERBOSE_FLAG "-v")
