#ifndef KAVROLIN_INTERNAL_SYS_TERMINATE_H_
#define KAVROLIN_INTERNAL_SYS_TERMINATE_H_

#include <string_view>

namespace sys {

// The handler of std::terminate that the program installs in place of the
// C++ runtime's default. It writes to standard error what the GNU runtime's
// default handler writes, and then aborts:
//
//   terminate called after throwing an instance of 'TYPE'
//     what():  WHAT                  (for a type derived from std::exception)
//   terminate called without an active exception
//   terminate called recursively     (when the handler itself ends so)
//
// The default handler names the type through the runtime's demangler, which
// brings a large piece of code and a table of relocated data into the
// program, costing page faults at every start. The program throws only the
// standard library's exceptions, so their readable names are kept in a
// short table (TerminateTypeName); any other type is named by its mangled
// name, as the default handler does where demangling fails. Every exception
// is caught today, so a run reaches this only through a fault of its own or
// of the runtime (an exception that gets no memory at all). It allocates
// nothing.
[[noreturn]] void Terminate() noexcept;

// The readable name of the type whose mangled name (std::type_info::name)
// is `mangled`, for the standard library's exceptions; `mangled` itself for
// any other type.
std::string_view TerminateTypeName(std::string_view mangled);

}  // namespace sys

#endif  // KAVROLIN_INTERNAL_SYS_TERMINATE_H_
