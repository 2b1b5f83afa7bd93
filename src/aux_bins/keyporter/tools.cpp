#include "aux_bins/keyporter/tools.h"

#include <string_view>
#include <utility>

#include "aux_bins/keyporter/bridge_client.h"
#include "base/text_or.h"
#include "mcp/arguments.h"
#include "mcp/tool_result.h"
#include "platform/form_urlencoded.h"

namespace keyporter {
namespace {

using nlohmann::json;

// Every success is the broker's reply re-written compactly with sorted keys.
mcp::ToolResult tool_answer(const std::string& tool, base::TextOr answer) {
  if (!answer) return mcp::text_error(tool + " failed: " + answer.error());
  return mcp::text_result(std::move(*answer));
}

// The listing tools check only the workspace id; the broker judges the rest.
mcp::ToolResult list_by_terminal(const std::string& tool, std::string_view route, const json& arguments) {
  const std::string* id = mcp::string_argument(arguments, "terminalId");
  if (id == nullptr) return mcp::text_error(tool + " requires terminalId");
  std::string path(route);
  path += "?terminalId=" + platform::form_urlencode(*id);
  return tool_answer(tool, bridge_get(path));
}

// The arguments go to the broker whole, members the catalogue does not list included.
mcp::ToolResult forward_arguments(const std::string& tool, std::string_view route, const json& arguments) {
  return tool_answer(tool, bridge_post(route, arguments));
}

using mcp::object;
using mcp::string_map;
using mcp::text;

using Runner = mcp::ToolResult (*)(const std::string& tool, std::string_view route, const json& arguments);

// A row whose handler runs `run` against the broker route, naming the tool as the row does.
mcp::Tool broker_tool(const char* name, const char* description, mcp::Schema input_schema, Runner run,
                      std::string_view route) {
  mcp::Tool tool{name, description, std::move(input_schema), nullptr};
  tool.handler = [name = tool.name, run, route](const json& arguments) { return run(name, route, arguments); };
  return tool;
}

}  // namespace

std::vector<mcp::Tool> tools() {
  std::vector<mcp::Tool> table;
  table.push_back(broker_tool(
      "list_halvora_secrets",
      "List Halvora secret names available to this workspace, including whether each is already "
      "authorized. Values are never returned. Use this to find the credential needed for the current "
      "task; if unauthorized, ask the user to approve it in Halvora.",
      object({{"terminalId", text("Current Halvora workspace id.")}}, {"terminalId"}), list_by_terminal, "/inventory"));
  table.push_back(
      broker_tool("list_secret_capabilities",
                  "List Halvora secret names authorized for opaque agent use. Returns names, HTTPS origin, auth mode "
                  "and write permission; never values.",
                  object({{"terminalId", text("Halvora terminal/workspace id; use __global__ for global secrets.")}},
                         {"terminalId"}),
                  list_by_terminal, "/capabilities"));
  table.push_back(
      broker_tool("request_secret_authorization",
                  "Create a visible Halvora approval request for a secret that has authorized=false. Call this "
                  "immediately after choosing the needed secret; do not merely tell the user to configure it "
                  "manually.",
                  object({{"terminalId", text()}, {"key", text()}, {"url", text()}, {"method", text()}},
                         {"terminalId", "key", "url", "method"}),
                  forward_arguments, "/approval-request"));
  table.push_back(broker_tool(
      "request_with_secret",
      "Ask Halvora to perform one HTTP request to the secret's authorized HTTPS origin with auth injected "
      "internally. The secret is never returned to the MCP client.",
      object({{"terminalId", text()},
              {"key", text("Secret name from list_secret_capabilities.")},
              {"url", text("Full HTTPS URL under the authorized origin.")},
              {"method", text("HTTP method. GET/HEAD are read; mutating methods require allowWrite.")},
              {"headers", string_map()},
              {"body", text("Request body. To include another Halvora secret value without ever seeing it, write "
                            "{{halvora.secret:KEY}} where the value goes; that secret needs its own send permission "
                            "for this same origin.")}},
             {"terminalId", "key", "url", "method"}),
      forward_arguments, "/request"));
  return table;
}

}  // namespace keyporter
