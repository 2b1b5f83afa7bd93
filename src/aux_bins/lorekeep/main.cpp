// lorekeep: durable project memory over MCP, plus two one-shot commands
// (`remember` and `capture-commit`) chosen by the first argument.
#include <string_view>

#include "aux_bins/lorekeep/commands.h"
#include "aux_bins/lorekeep/open_db.h"
#include "aux_bins/lorekeep/tools.h"
#include "mcp/diagnostics.h"
#include "mcp/stdio_loop.h"

int main(int argc, char** argv) {
  mcp::start_diagnostic_log("lorekeep");
  mcp::ignore_broken_pipe();
  std::string_view mode = argc > 1 ? argv[1] : "";
  if (base::diag::enabled()) {
    mcp::log_start_up({{"mode", mode == "remember" || mode == "capture-commit" ? mode : "server"}});
  }
  db::Database database = lorekeep::open_db_or_exit();
  if (mode == "remember") return lorekeep::run_remember_command(database);
  if (mode == "capture-commit") return lorekeep::run_capture_commit_command(database);

  mcp::serve_stdio(
      {.name = "halvora-memory", .tools = lorekeep::tools(database), .unknown_tool_prefix = "unknown tool: "});
  return 0;
}
