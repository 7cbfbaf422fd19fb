#ifndef KAVROLIN_TESTS_SUPPORT_TRACE_H_
#define KAVROLIN_TESTS_SUPPORT_TRACE_H_

#include <string>
#include <vector>

namespace testsupport {

// Shows an argument list for SCOPED_TRACE, one argument per angle-bracket
// pair: "<-t><a b>", so that a failing case names itself.
inline std::string ArgsTrace(const std::vector<std::string>& args) {
  std::string trace;
  for (const std::string& arg : args) trace += "<" + arg + ">";
  return trace;
}

}  // namespace testsupport

#endif  // KAVROLIN_TESTS_SUPPORT_TRACE_H_
