// keyporter: lets the assistant use secrets held by the desktop application's
// broker without ever seeing them.
//
// Requests are handled one at a time and each broker exchange finishes before
// the next line is read, so every tool call simply runs to completion inside
// the loop; nothing is prepared up front because the broker is located anew
// on every call.
#include "aux_bins/keyporter/tools.h"
#include "mcp/stdio_loop.h"

int main() {
  mcp::ignore_broken_pipe();
  mcp::Server server;
  server.name = "halvora-agent-secret";
  server.tools = keyporter::tools();
  server.unknown_tool_prefix = "unknown tool: ";
  mcp::serve_stdio(server);
  return 0;
}
