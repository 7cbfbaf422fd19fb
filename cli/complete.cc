#include "cli/complete.h"

#include <string>

#include "internal/sys/write.h"

namespace cli {

// Completion requests are not answered yet: every request fails with a
// message that says so.
sys::Error AnswerCompletionRequest(Command& root,
                                   std::vector<std::string> requestArgs,
                                   std::string_view commandWord) {
  (void)root;
  (void)requestArgs;
  (void)commandWord;
  static constexpr std::string_view kMessage =
      "completion requests are not supported yet";
  // The run fails either way; the message only explains why.
  (void)sys::Write(sys::kStderr, "Error: " + std::string(kMessage) + "\n");
  return sys::Fail(std::string(kMessage));
}

}  // namespace cli
