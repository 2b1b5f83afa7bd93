#pragma once
#include <optional>
#include <string>
#include <vector>

#include "aux_bins/lorekeep/child_process.h"

namespace lorekeep {

// Runs `git` with these arguments, found only in the absolute directories of
// PATH, with the repository's configuration kept from running any program.
// Nothing when git is not found or cannot be started.
std::optional<ProcessOutput> run_git(const std::vector<std::string>& arguments);

}  // namespace lorekeep
