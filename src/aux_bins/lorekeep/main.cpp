#include <nlohmann/json.hpp>

#include "mcp/stdio_loop.h"
#include "mcp/tool_result.h"

int main() {
  mcp::ignore_broken_pipe();
  mcp::Server server;
  server.name = "halvora-memory";
  server.tool_definitions = [] { return nlohmann::json::array(); };
  server.call_tool = [](const std::string& name, const nlohmann::json&) {
    return mcp::text_error("unknown tool: " + name);
  };
  mcp::serve_stdio(server);
  return 0;
}
