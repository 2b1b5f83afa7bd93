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
#include "mcp/command_line.h"
#include "mcp/diagnostics.h"
#include "mcp/stdio_loop.h"

namespace {

constexpr const char* kServerName = "halvora-agent-secret";

constexpr mcp::HelpEntry kEnvironment[] = {
    {"HALVORA_AGENT_SECRET_BROKER_FILE", "the broker's discovery file (default: agent-secret-broker.json)"},
    mcp::kNetworkStallVariable,
};

constexpr mcp::ProgramHelp kHelp = {
    .program = "keyporter",
    .server_name = kServerName,
    .summary = "secrets of the Halvora desktop application used through its broker, never seen",
    .modes = {},
    .environment = kEnvironment,
    .data = "agent-secret-broker.json (where the Halvora desktop application's broker listens), read on every call,",
};

}  // namespace

int main(int argc, char** argv) {
  if (auto status = mcp::answer_version_or_help(argc, argv, kHelp)) return *status;
  mcp::start_diagnostic_log("keyporter");
  mcp::ignore_broken_pipe();
  if (base::diag::enabled()) {
    // The file every call will read (the variable cannot change meanwhile).
    auto path = keyporter::discovery_path();
    mcp::log_start_up({{"discovery", path ? path->string() : path.error()}});
  }
  mcp::serve_stdio({.name = kServerName, .tools = keyporter::tools(), .unknown_tool_prefix = "unknown tool: "});
  return 0;
}
