#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "mcp/schema.h"
#include "mcp/tool_result.h"

namespace mcp {

inline constexpr const char* kProtocolVersion = "2024-11-05";

// The version that initialize answers in serverInfo (the project's version).
std::string_view server_version();

// One tool of a server: what tools/list shows of it and what tools/call runs.
// The descriptor's name is the row's name, so the two can never drift apart.
struct Tool {
  std::string name;
  std::string description;
  Schema input_schema;
  // Receives the call's arguments exactly as sent (an empty object when the
  // call has none); never throws by contract (the loop still turns a stray
  // exception into a text_error).
  std::function<ToolResult(const nlohmann::json& arguments)> handler;
};

// What a server plugs into the shared loop: its name and its tool table.
struct Server {
  std::string name;         // serverInfo name
  std::vector<Tool> tools;  // in listing order
  // Prefix of the error for a name no row has ("unknown tool: ").
  std::string unknown_tool_prefix;
};

// {name, description, inputSchema} of every tool, in table order.
nlohmann::json tool_descriptors(const std::vector<Tool>& tools);

// Runs the tool whose name is exactly `name`, or answers the unknown-tool error.
ToolResult call_tool(const Server& server, const std::string& name, const nlohmann::json& arguments);

// The response for one parsed message, or nothing for a notification.
std::optional<nlohmann::json> handle_request(const Server& server, const nlohmann::json& message);

// What the loop writes for one request line, without the line break.
struct LineAnswer {
  std::string text;
  bool parse_error = false;  // the -32700 answer to a line that is not one JSON value
};

// Answers one non-blank line of valid UTF-8: the parse-error answer, the
// response as compact JSON, or nothing for a notification.
std::optional<LineAnswer> answer_line(const Server& server, std::string_view line);

}  // namespace mcp
