#ifndef KAVROLIN_CLI_COMPLETE_H_
#define KAVROLIN_CLI_COMPLETE_H_

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "internal/sys/error.h"

namespace cli {

// Answers the shell-completion request made with `commandWord`
// ("__complete" or "__completeNoDesc") for `root`, where `requestArgs` is
// the run's argument list without that word. Writes the whole answer itself;
// a failure has already been reported when it returns.
sys::Error AnswerCompletionRequest(Command& root,
                                   std::vector<std::string> requestArgs,
                                   std::string_view commandWord);

}  // namespace cli

#endif  // KAVROLIN_CLI_COMPLETE_H_
