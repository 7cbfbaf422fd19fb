/*
 * Checks the terminate handler and the type names it prints. The name tests compare its lookup
 * with the names from the C++ runtime's demangler, and expect a type outside the standard
 * exceptions to keep its mangled name. The death tests run a handler in a child process, with and
 * without a current exception, and require both SIGABRT and an exact match of standard error.
 */
#include "internal/sys/terminate.h"

#include <cxxabi.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "gtest/gtest.h"

namespace {

// The name the C++ runtime's demangler gives `type`.
std::string demangled(const std::type_info& type) {
  int status = -1;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // The result is null on failure, and a std::string must not be built from null. The marker text
  // makes the comparison fail visibly instead.
  if (status != 0) return "(demangling failed)";
  std::string result(name);
  // The demangler allocated the buffer with malloc because it was given none, so it is freed here,
  // after the copy.
  std::free(name);
  return result;
}

TEST(TerminateTypeName, GivesTheDemanglersNameOfEveryStandardException) {
  const std::type_info* types[] = {
      &typeid(std::exception),
      &typeid(std::bad_alloc),
      &typeid(std::bad_array_new_length),
      &typeid(std::logic_error),
      &typeid(std::length_error),
      &typeid(std::out_of_range),
      &typeid(std::invalid_argument),
      &typeid(std::domain_error),
      &typeid(std::runtime_error),
      &typeid(std::range_error),
      &typeid(std::overflow_error),
      &typeid(std::underflow_error),
      &typeid(std::bad_cast),
      &typeid(std::bad_typeid),
  };
  for (const std::type_info* type : types) {
    SCOPED_TRACE(type->name());
    EXPECT_EQ(sys::TerminateTypeName(type->name()), demangled(*type));
  }
}

TEST(TerminateTypeName, GivesAnyOtherTypeItsMangledName) {
  struct Unknown {};
  EXPECT_EQ(sys::TerminateTypeName(typeid(Unknown).name()),
            typeid(Unknown).name());
}

// `text` as an extended regular expression that matches it alone.
std::string exactly(const std::string& text) {
  std::string pattern = "^";
  for (const char c : text) {
    // Escaping makes operators literal: "what():" becomes "what\(\):", where bare parentheses
    // would form an empty group and match "what:".
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern + "$";
}

template <typename Thrown>
[[noreturn]] void terminateWhileHandling(Thrown thrown,
                                         std::terminate_handler handler) {
  try {
    throw thrown;
  } catch (...) {
    // Called inside the catch block, so that the exception is still the current one when the
    // handler looks for it.
    handler();
  }
  // Reached only if the handler returns; it keeps the [[noreturn]] promise.
  std::abort();
}

// Each case is run under the program's handler and, where the program is
// built with it, under the GNU runtime's default handler, which must print
// the same bytes.
TEST(TerminateDeathTest, WritesWhatTheRuntimesDefaultHandlerWritesAndAborts) {
  std::terminate_handler handlers[] = {
    sys::Terminate,
#if defined(__GLIBCXX__)
    __gnu_cxx::__verbose_terminate_handler,
#endif
  };
  for (const std::terminate_handler handler : handlers) {
    EXPECT_EXIT(handler(), testing::KilledBySignal(SIGABRT),
                exactly("terminate called without an active exception\n"));
    EXPECT_EXIT(
        terminateWhileHandling(std::length_error("basic_string::_M_create"),
                               handler),
        testing::KilledBySignal(SIGABRT),
        exactly("terminate called after throwing an instance of "
                "'std::length_error'\n  what():  basic_string::_M_create\n"));
    EXPECT_EXIT(terminateWhileHandling(std::bad_alloc(), handler),
                testing::KilledBySignal(SIGABRT),
                exactly("terminate called after throwing an instance of "
                        "'std::bad_alloc'\n  what():  std::bad_alloc\n"));
  }
}

}  // namespace
