// list_halvora_secrets and list_secret_capabilities: one GET of the broker for
// a workspace; the two differ only in the route.
#include <expected>
#include <string>
#include <string_view>

#include "aux_bins/keyporter/bridge_client.h"
#include "aux_bins/keyporter/tools.h"
#include "mcp/arguments.h"
#include "platform/form_urlencoded.h"

namespace keyporter {
namespace {

// Turns a workspace id into a broker GET and the reply into a tool result. The two readers share
// this check, which copies the id into a TerminalQuery so that it no longer depends on the
// arguments; the two handlers share list_by_terminal(), which adds the id to the route. The tool
// name passed along only shapes error texts.
std::expected<TerminalQuery, std::string> terminal_query(std::string_view tool, const nlohmann::json& arguments) {
  const std::string* id = mcp::string_argument(arguments, "terminalId");
  if (id == nullptr) return std::unexpected(std::string(tool) + " requires terminalId");
  return TerminalQuery{*id};
}

mcp::ToolResult list_by_terminal(std::string_view tool, std::string_view route, const TerminalQuery& query) {
  std::string path(route);
  // Encoding keeps the id a single parameter: "a b&c" is sent as "a+b%26c", so its "&" cannot
  // start another one.
  path += "?terminalId=" + platform::form_urlencode(query.terminal_id);
  return broker_result(tool, bridge_get(path));
}

}  // namespace

std::expected<TerminalQuery, std::string> list_halvora_secrets_inputs(const nlohmann::json& arguments) {
  return terminal_query("list_halvora_secrets", arguments);
}

std::expected<TerminalQuery, std::string> list_secret_capabilities_inputs(const nlohmann::json& arguments) {
  return terminal_query("list_secret_capabilities", arguments);
}

mcp::ToolResult list_halvora_secrets(const TerminalQuery& query) {
  return list_by_terminal("list_halvora_secrets", "/inventory", query);
}

mcp::ToolResult list_secret_capabilities(const TerminalQuery& query) {
  return list_by_terminal("list_secret_capabilities", "/capabilities", query);
}

}  // namespace keyporter
