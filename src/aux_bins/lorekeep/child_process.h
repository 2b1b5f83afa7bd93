#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lorekeep {

struct ProcessOutput {
  bool succeeded = false;  // exited normally with status 0
  std::string standard_output;
  std::string standard_error;
};

// Runs `arguments[0]` (found through PATH) with that argument vector, no
// shell involved, standard input empty, both outputs captured; waits for it.
// Nothing when it cannot be started.
std::optional<ProcessOutput> run_captured(const std::vector<std::string>& arguments);

}  // namespace lorekeep
