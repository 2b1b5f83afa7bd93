// lorekeep: durable project memory over MCP, plus two one-shot commands
// (`remember` and `capture-commit`) chosen by the first argument.
#include <string_view>

#include "aux_bins/lorekeep/commands.h"
#include "aux_bins/lorekeep/open_db.h"
#include "aux_bins/lorekeep/tools.h"
#include "mcp/command_line.h"
#include "mcp/diagnostics.h"
#include "mcp/stdio_loop.h"

namespace {

constexpr const char* kServerName = "halvora-memory";

// The entry with an empty name carries on the description of the one above it.
constexpr mcp::HelpEntry kModes[] = {
    {"lorekeep remember", "store one memory read as JSON on standard input; print its id"},
    {"lorekeep capture-commit", "store the last commit of the repository in the current directory"},
    {"", "as a memory (silent, status 0: made for a git post-commit hook)"},
};
constexpr mcp::HelpEntry kEnvironment[] = {
    {"PATH", "where capture-commit finds git"},
};

constexpr mcp::ProgramHelp kHelp = {
    .program = "lorekeep",
    .server_name = kServerName,
    .summary = "durable project memory, full-text search and a Markdown wiki for an AI assistant",
    .modes = kModes,
    .environment = kEnvironment,
    .data = "index.db (shared with the Halvora desktop application) and memory/wiki/",
};

}  // namespace

int main(int argc, char** argv) {
  // Answered before the log is started and the database opened, so asking for help or the version
  // works even where no database can be opened.
  if (auto status = mcp::answer_version_or_help(argc, argv, kHelp)) return *status;
  mcp::start_diagnostic_log("lorekeep");
  mcp::ignore_broken_pipe();
  // Without a first argument the mode is empty, which matches neither command and so ends in the
  // server.
  std::string_view mode = argc > 1 ? argv[1] : "";
  if (base::diag::enabled()) {
    // Logs the mode that will really run: for `lorekeep foo` it records "server", because an
    // unknown word falls through both comparisons below.
    mcp::log_start_up({{"mode", mode == "remember" || mode == "capture-commit" ? mode : "server"}});
  }
  // Does not return on failure, so everything below can count on an open database.
  db::Database database = lorekeep::open_db_or_exit();
  if (mode == "remember") return lorekeep::run_remember_command(database);
  if (mode == "capture-commit") return lorekeep::run_capture_commit_command(database);

  // Reached only when neither command was chosen. The prefix repeats the wording call_tool uses
  // for an unknown name; change both together.
  mcp::serve_stdio({.name = kServerName, .tools = lorekeep::tools(database), .unknown_tool_prefix = "unknown tool: "});
  return 0;
}
