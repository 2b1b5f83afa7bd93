/*
 * Answers JSON-RPC 2.0 messages for an MCP tool server, one text line at a time. answer_line
 * parses the line and handle_request picks the reply by method; a tools/call goes on through
 * call_tool_result and run_tool to the handler found by call_tool. The handler's result then
 * becomes JSON in result_json, where held secrets are replaced. The functions share no mutable
 * state and enforce no order, so a tools/call is served even if no initialize came before it.
 */
#include "mcp/server.h"

#include <chrono>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/diag_log.h"
#include "base/json_read.h"
#include "base/json_write.h"
#include "mcp/secrets.h"
#include "mcp/tool_result.h"

namespace mcp {
namespace {

using nlohmann::json;

// The project's version (project(VERSION) in the top CMakeLists.txt).
constexpr const char* kServerVersion = HALVORA_VERSION;

// The id is null because a line that did not parse has no id to echo.
json parse_error_response(const base::JsonParseError& error) {
  return {{"error", {{"code", -32700}, {"message", "parse error: " + error.describe()}}},
          {"id", nullptr},
          {"jsonrpc", "2.0"}};
}

json method_not_found(const json& id, const std::string& method) {
  return {{"error", {{"code", -32601}, {"message", "method not found: " + method}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

// The request is not passed in, so the client gets the same protocolVersion whichever one it asked
// for.
json initialize_result(const Server& server) {
  return {{"capabilities", {{"tools", json::object()}}},
          {"protocolVersion", kProtocolVersion},
          {"serverInfo", {{"name", server.name}, {"version", kServerVersion}}}};
}

// The one boundary every tool answer crosses on its way out: whatever a tool
// or a peer put into the text, no secret the process holds goes with it.
json result_json(const ToolResult& result) {
  json item = {{"text", scrub_secrets(result.text)}, {"type", "text"}};
  json answer = {{"content", json::array({std::move(item)})}};
  // Written only when true: log_tool_call takes the mere presence of the key as the error flag.
  if (result.is_error) answer["isError"] = true;
  return answer;
}

// The JSON Schema that tools/list shows of `schema`.
json schema_json(const Schema& schema) {
  json out = {{"type", schema.type}};
  if (schema.description) out["description"] = *schema.description;
  if (!schema.allowed.empty()) out["enum"] = schema.allowed;
  if (schema.minimum) out["minimum"] = *schema.minimum;
  if (!schema.item_type.empty()) out["items"] = {{"type", schema.item_type}};
  // A value_type describes a map with free keys and wins over properties: type "object" with
  // value_type "string" gives {"type":"object","additionalProperties":{"type":"string"}}. Without
  // it, an object lists its properties recursively, as {} when it has none.
  if (!schema.value_type.empty()) {
    out["additionalProperties"] = {{"type", schema.value_type}};
  } else if (schema.type == "object") {
    json properties = json::object();
    for (const Property& property : schema.properties) properties[property.name] = schema_json(property.schema);
    out["properties"] = std::move(properties);
  }
  if (!schema.required.empty()) out["required"] = schema.required;
  return out;
}

// A throwing handler becomes an ordinary tool result, not a JSON-RPC error. The exception text
// also passes through result_json, since it may quote what a peer sent.
json run_tool(const Server& server, const std::string& name, const json& arguments) {
  try {
    return result_json(call_tool(server, name, arguments));
  } catch (const std::exception& e) {
    // A tool must not take the loop down with it.
    return result_json(text_error(std::string("internal error: ") + e.what()));
  } catch (...) {
    return result_json(text_error("internal error"));
  }
}

// The tool's name and how its call went; never its arguments or its text.
void log_tool_call(const std::string& name, const json& answer, std::chrono::steady_clock::duration elapsed) {
  try {
    // Relies on the shape result_json builds, as operator[] on a const json does not check for a
    // missing key. The size is that of the scrubbed text, in bytes.
    base::diag::write("tool", {{"name", name},
                               {"ms", base::diag::milliseconds(elapsed)},
                               {"error", answer.contains("isError")},
                               {"bytes", answer["content"][0]["text"].get_ref<const std::string&>().size()}});
  } catch (...) {
    // Out of memory for a log line: the answer still goes out.
  }
}

// Absent or malformed params leave the name empty, which call_tool then looks up like any other
// name. Arguments reach the handler as sent, whatever their JSON type; only absent ones become {}.
json call_tool_result(const Server& server, const json& message) {
  std::string name;
  json arguments = json::object();
  auto params = message.find("params");
  if (params != message.end() && params->is_object()) {
    auto n = params->find("name");
    if (n != params->end() && n->is_string()) name = n->get<std::string>();
    auto a = params->find("arguments");
    if (a != params->end()) arguments = *a;
  }
  if (!base::diag::enabled()) return run_tool(server, name, arguments);
  const auto started = std::chrono::steady_clock::now();
  json answer = run_tool(server, name, arguments);
  log_tool_call(name, answer, std::chrono::steady_clock::now() - started);
  return answer;
}

}  // namespace

std::string_view server_version() { return kServerVersion; }

json tool_descriptors(const std::vector<Tool>& tools) {
  json descriptors = json::array();
  for (const Tool& tool : tools) {
    descriptors.push_back(
        {{"description", tool.description}, {"inputSchema", schema_json(tool.input_schema)}, {"name", tool.name}});
  }
  return descriptors;
}

// The first tool with a matching name wins. An unknown name is answered as a tool result, and
// handler exceptions pass through to the caller. The text returned here is not yet scrubbed.
ToolResult call_tool(const Server& server, const std::string& name, const json& arguments) {
  for (const Tool& tool : server.tools) {
    if (tool.name == name) return tool.handler(arguments);
  }
  return text_error(server.unknown_tool_prefix + name);
}

std::optional<json> handle_request(const Server& server, const json& message) {
  if (!message.is_object()) return std::nullopt;
  auto id_it = message.find("id");
  // A message without an id is a notification: it gets no reply and nothing is run, even for
  // tools/call. An id that is present but null still counts as a request.
  if (id_it == message.end()) return std::nullopt;
  const json& id = *id_it;

  std::string method;
  auto m = message.find("method");
  if (m != message.end() && m->is_string()) method = m->get<std::string>();

  json result;
  if (method == "ping") {
    result = json::object();
  } else if (method == "initialize") {
    result = initialize_result(server);
  } else if (method == "tools/list") {
    result = {{"tools", tool_descriptors(server.tools)}};
  } else if (method == "tools/call") {
    result = call_tool_result(server, message);
  } else {
    return method_not_found(id, method);
  }
  return json{{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

// Returns nullopt when nothing is to be written back. The flag in LineAnswer is true only for a
// line that failed to parse; an unknown method still gives false.
std::optional<LineAnswer> answer_line(const Server& server, std::string_view line) {
  auto message = base::parse_json_text(line);
  if (!message) return LineAnswer{base::to_compact_json(parse_error_response(message.error())), true};
  auto response = handle_request(server, *message);
  if (!response) return std::nullopt;
  return LineAnswer{base::to_compact_json(*response), false};
}

}  // namespace mcp
