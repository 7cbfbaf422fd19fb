#include "internal/sys/terminate.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "internal/sys/write.h"

namespace sys {

namespace {

// Both names are held in the entry, so that the table is plain read-only
// data, with no pointer for the loader to relocate at every start.
struct TypeName {
  char mangled[44];
  char readable[40];
};

// The exceptions that the standard library can throw in this program, and
// their kin.
constexpr TypeName kStandardExceptions[] = {
    {"St9exception", "std::exception"},
    {"St9bad_alloc", "std::bad_alloc"},
    {"St20bad_array_new_length", "std::bad_array_new_length"},
    {"St11logic_error", "std::logic_error"},
    {"St12length_error", "std::length_error"},
    {"St12out_of_range", "std::out_of_range"},
    {"St16invalid_argument", "std::invalid_argument"},
    {"St12domain_error", "std::domain_error"},
    {"St13runtime_error", "std::runtime_error"},
    {"St11range_error", "std::range_error"},
    {"St14overflow_error", "std::overflow_error"},
    {"St15underflow_error", "std::underflow_error"},
    {"St8bad_cast", "std::bad_cast"},
    {"St10bad_typeid", "std::bad_typeid"},
    {"St17bad_function_call", "std::bad_function_call"},
    {"St18bad_variant_access", "std::bad_variant_access"},
    {"St19bad_optional_access", "std::bad_optional_access"},
    {"N9__gnu_cxx20recursive_init_errorE", "__gnu_cxx::recursive_init_error"},
    {"N9__gnu_cxx24__concurrence_lock_errorE",
     "__gnu_cxx::__concurrence_lock_error"},
    {"N9__gnu_cxx26__concurrence_unlock_errorE",
     "__gnu_cxx::__concurrence_unlock_error"},
};

// A failed write leaves nothing else to do: the process aborts next.
void writeToStderr(std::string_view text) { (void)WriteAll(kStderr, text); }

}  // namespace

std::string_view TerminateTypeName(std::string_view mangled) {
  for (const TypeName& type : kStandardExceptions) {
    if (std::string_view(type.mangled) == mangled) return type.readable;
  }
  return mangled;
}

void Terminate() noexcept {
  static bool terminating = false;
  if (terminating) {
    writeToStderr("terminate called recursively\n");
    std::abort();
  }
  terminating = true;
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) {
    writeToStderr("terminate called without an active exception\n");
    std::abort();
  }
  writeToStderr("terminate called after throwing an instance of '");
  writeToStderr(TerminateTypeName(type->name()));
  writeToStderr("'\n");
  try {
    throw;
  } catch (const std::exception& exception) {
    writeToStderr("  what():  ");
    writeToStderr(exception.what());
    writeToStderr("\n");
  } catch (...) {
  }
  std::abort();
}

}  // namespace sys
