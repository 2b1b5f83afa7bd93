#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorekeep {

struct ProcessOutput {
  bool succeeded = false;  // exited normally with status 0
  std::string standard_output;
  std::string standard_error;
};

// The search path reduced to its absolute directories, in order. An empty or
// relative entry names whatever the working directory is at the moment, and a
// command that runs inside someone else's repository must not run programs
// from there.
std::vector<std::string> absolute_search_path(std::string_view search_path);

// The first executable regular file called `name` in those directories.
std::optional<std::string> find_program(std::string_view name, const std::vector<std::string>& directories);

// Runs `program` (a path; no search, no shell) with `arguments` (the first
// being the name the program sees) and exactly `environment` ("NAME=value"
// entries); standard input empty, both outputs captured; waits for it.
// Nothing when it cannot be started. Standard output is gathered in blocks
// and joined once, so a large output is held about once, not several times.
std::optional<ProcessOutput> run_captured(const std::string& program, const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& environment);

}  // namespace lorekeep
