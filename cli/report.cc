#include "cli/report.h"

#include <string>

#include "cli/help.h"
#include "internal/sys/write.h"

namespace cli {

void ReportError(std::string_view message, const Command& command) {
  std::string report = "Error: ";
  report += message;
  report += '\n';
  report += UsageText(command);
  report += '\n';
  // The run fails because of the reported error whether or not the report
  // reaches anyone, so a write failure changes nothing.
  (void)sys::WriteAll(sys::kStderr, report);
}

void ReportOutOfMemory() {
  // A failed write to standard error is dropped, and makes no message.
  (void)sys::WriteAll(sys::kStderr, "Error: out of memory\n");
}

}  // namespace cli
