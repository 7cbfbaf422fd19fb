# Debian's build flags for packages (dpkg-buildflags on Debian 12: CPPFLAGS,
# CXXFLAGS and LDFLAGS, with bindnow added for the .deb's program in
# cmake/install.cmake), for every build of the program on Linux but the
# sanitizer and fuzz builds, whose runtimes watch the same faults their own
# way. They were measured on the start-up of a 2 KiB banner, the program's
# common case, in paired runs of fresh stripped copies against the build
# without them (README, Install): the stack protector and fortification
# each within 0.1%, their rounds on both sides of 1, for the static program
# and the .deb's; the warnings and -z relro change no byte of the program.
#   -fstack-protector-strong  a canary in the frame of every function with
#                             an array or an address taken of a local
#   -D_FORTIFY_SOURCE=2       the C library's checked string and read calls
#                             where the compiler knows the buffer's size;
#                             it needs optimisation, so Debug builds go
#                             without
#   -Wformat -Werror=format-security
#   -Wdate-time               no __DATE__ or __TIME__, which would make each
#                             build's bytes differ
#   -z relro                  the relocated data read-only after start-up
# Debian's -g -O2 are left to the build type (Release: -O3, which the
# fast path of the banner is measured with); the packages strip the program.
# They go to the program's own targets (kavrolin_harden), not to the tests,
# whose helpers may drop a result that fortification insists on.
function(kavrolin_harden target)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT KAVROLIN_SANITIZE
     AND NOT KAVROLIN_FUZZ)
    target_compile_options(${target} PRIVATE
      -fstack-protector-strong -Wformat -Werror=format-security -Wdate-time
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
    target_link_options(${target} PRIVATE LINKER:-z,relro)
  endif()
endfunction()
kavrolin_harden(kavrolin_core)
kavrolin_harden(kavrolin)

# No path of the checkout or the build tree in what the compiler writes
# (debug information, __FILE__), so that two builds of one commit in
# different directories give the same bytes: sources are named from the
# root of the checkout, as "./cli/parse.cc", and the build tree, which may
# lie inside it, as "build" (g++ takes the last map that matches, so it
# comes last; clang++ the longest).
target_compile_options(kavrolin_options INTERFACE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
