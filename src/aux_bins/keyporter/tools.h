#pragma once
// keyporter's four tools, each one call of the secret broker: the inputs each
// reads, its reader and its handler, which names the broker route.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/text_or.h"
#include "mcp/server.h"
#include "mcp/tool_result.h"

namespace keyporter {

// The tools in listing order; each always answers with a tool result.
std::vector<mcp::Tool> tools();

// What every tool answers: the broker's reply (re-written compactly with
// sorted keys by the bridge client), or "{tool} failed: {error}".
mcp::ToolResult broker_result(std::string_view tool, base::TextOr answer);

// The listing tools check only the workspace id; the broker judges the rest.
struct TerminalQuery {
  std::string terminal_id;
};
// "terminalId"; "{tool} requires terminalId" when it is no string.
std::expected<TerminalQuery, std::string> list_halvora_secrets_inputs(const nlohmann::json& arguments);
std::expected<TerminalQuery, std::string> list_secret_capabilities_inputs(const nlohmann::json& arguments);
mcp::ToolResult list_halvora_secrets(const TerminalQuery& query);
mcp::ToolResult list_secret_capabilities(const TerminalQuery& query);

// The arguments go to the broker whole, exactly as sent: members the
// catalogue does not list included, and arguments that are no object too.
// They live for the whole call, so the inputs point at them.
struct Forwarded {
  const nlohmann::json* arguments;
};
// The inputs of both forwarding tools.
std::expected<Forwarded, std::string> forwarded_inputs(const nlohmann::json& arguments);
mcp::ToolResult request_secret_authorization(const Forwarded& call);
mcp::ToolResult request_with_secret(const Forwarded& call);

}  // namespace keyporter
