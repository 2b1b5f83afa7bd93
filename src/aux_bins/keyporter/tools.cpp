// keyporter's tool table: every text a client sees in the tool list, in
// listing order, beside the handler each name runs. Every tool is one broker
// call; its handler names the broker route.
#include "aux_bins/keyporter/tools.h"

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "aux_bins/keyporter/bridge_client.h"
#include "base/text_or.h"
#include "mcp/arguments.h"
#include "mcp/tool_result.h"
#include "mcp/tool_row.h"
#include "platform/form_urlencoded.h"

namespace keyporter {
namespace {

using nlohmann::json;

// Every success is the broker's reply re-written compactly with sorted keys.
mcp::ToolResult broker_answer(std::string_view tool, base::TextOr answer) {
  if (!answer) return mcp::text_error(std::string(tool) + " failed: " + answer.error());
  return mcp::text_result(std::move(*answer));
}

// The listing tools check only the workspace id; the broker judges the rest.
struct TerminalQuery {
  std::string terminal_id;
};

// Reads "terminalId" for `tool`; "{tool} requires terminalId" when it is no string.
auto terminal_id_inputs(const char* tool) {
  return [tool](const json& arguments) -> std::expected<TerminalQuery, std::string> {
    const std::string* id = mcp::string_argument(arguments, "terminalId");
    if (id == nullptr) return std::unexpected(std::string(tool) + " requires terminalId");
    return TerminalQuery{*id};
  };
}

mcp::ToolResult list_by_terminal(std::string_view tool, std::string_view route, const TerminalQuery& query) {
  std::string path(route);
  path += "?terminalId=" + platform::form_urlencode(query.terminal_id);
  return broker_answer(tool, bridge_get(path));
}

// The arguments go to the broker whole, exactly as sent: members the
// catalogue does not list included, and arguments that are no object too.
// They live for the whole call, so the inputs point at them.
struct Forwarded {
  const json* arguments;
};

std::expected<Forwarded, std::string> forwarded_inputs(const json& arguments) { return Forwarded{&arguments}; }

mcp::ToolResult forward(std::string_view tool, std::string_view route, const Forwarded& call) {
  return broker_answer(tool, bridge_post(route, *call.arguments));
}

mcp::ToolResult list_halvora_secrets(const TerminalQuery& query) {
  return list_by_terminal("list_halvora_secrets", "/inventory", query);
}

mcp::ToolResult list_secret_capabilities(const TerminalQuery& query) {
  return list_by_terminal("list_secret_capabilities", "/capabilities", query);
}

mcp::ToolResult request_secret_authorization(const Forwarded& call) {
  return forward("request_secret_authorization", "/approval-request", call);
}

mcp::ToolResult request_with_secret(const Forwarded& call) { return forward("request_with_secret", "/request", call); }

using mcp::object;
using mcp::row;
using mcp::string_map;
using mcp::text;

}  // namespace

std::vector<mcp::Tool> tools() {
  return {
      row("list_halvora_secrets",
          "List Halvora secret names available to this workspace, including whether each is already "
          "authorized. Values are never returned. Use this to find the credential needed for the current "
          "task; if unauthorized, ask the user to approve it in Halvora.",
          object({{"terminalId", text("Current Halvora workspace id.")}}, {"terminalId"}),
          terminal_id_inputs("list_halvora_secrets"), list_halvora_secrets),
      row("list_secret_capabilities",
          "List Halvora secret names authorized for opaque agent use. Returns names, HTTPS origin, auth mode "
          "and write permission; never values.",
          object({{"terminalId", text("Halvora terminal/workspace id; use __global__ for global secrets.")}},
                 {"terminalId"}),
          terminal_id_inputs("list_secret_capabilities"), list_secret_capabilities),
      row("request_secret_authorization",
          "Create a visible Halvora approval request for a secret that has authorized=false. Call this "
          "immediately after choosing the needed secret; do not merely tell the user to configure it "
          "manually.",
          object({{"terminalId", text()}, {"key", text()}, {"url", text()}, {"method", text()}},
                 {"terminalId", "key", "url", "method"}),
          forwarded_inputs, request_secret_authorization),
      row("request_with_secret",
          "Ask Halvora to perform one HTTP request to the secret's authorized HTTPS origin with auth injected "
          "internally. The secret is never returned to the MCP client.",
          object({{"terminalId", text()},
                  {"key", text("Secret name from list_secret_capabilities.")},
                  {"url", text("Full HTTPS URL under the authorized origin.")},
                  {"method", text("HTTP method. GET/HEAD are read; mutating methods require allowWrite.")},
                  {"headers", string_map()},
                  {"body", text("Request body. To include another Halvora secret value without ever seeing it, "
                                "write {{halvora.secret:KEY}} where the value goes; that secret needs its own "
                                "send permission for this same origin.")}},
                 {"terminalId", "key", "url", "method"}),
          forwarded_inputs, request_with_secret),
  };
}

}  // namespace keyporter
