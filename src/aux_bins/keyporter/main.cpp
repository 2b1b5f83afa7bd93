// keyporter: lets the assistant use secrets held by the desktop application's
// broker without ever seeing them.
//
// Requests are handled one at a time and each broker exchange finishes before
// the next line is read, so every tool call simply runs to completion inside
// the loop; nothing is prepared up front because the broker is located anew
// on every call.
#include <string>

#include "aux_bins/keyporter/discovery.h"
#include "aux_bins/keyporter/tools.h"
#include "mcp/diagnostics.h"
#include "mcp/stdio_loop.h"

int main() {
  mcp::start_diagnostic_log("keyporter");
  mcp::ignore_broken_pipe();
  if (base::diag::enabled()) {
    // The file every call will read (the variable cannot change meanwhile).
    auto path = keyporter::discovery_path();
    mcp::log_start_up({{"discovery", path ? path->string() : path.error()}});
  }
  mcp::serve_stdio(
      {.name = "halvora-agent-secret", .tools = keyporter::tools(), .unknown_tool_prefix = "unknown tool: "});
  return 0;
}
