#include <exception>

#include "cmd/root.h"
#include "internal/sys/terminate.h"

#if defined(__GLIBCXX__)
// The GNU C++ runtime's default handler of std::terminate, set in place of
// its own. Defined here, the runtime's definition, which brings in its
// demangler, is not linked into a program that links the runtime in; where
// the program loads the runtime instead, this one takes its place at load
// time. Either way the program's handler is in place before any code runs,
// so nothing can end with the runtime's. std::set_terminate would leave the
// demangler linked in. The runtime declares the name so.
namespace __cxxabiv1 {
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern std::terminate_handler __terminate_handler;
// NOLINTNEXTLINE(bugprone-reserved-identifier)
std::terminate_handler __terminate_handler = sys::Terminate;
}  // namespace __cxxabiv1
#endif

int main(int argc, char** argv) {
  cmd::Execute(argc, argv);
  return 0;
}
