#include "aux_bins/keyporter/tools.h"

#include <map>
#include <string_view>

#include "aux_bins/keyporter/bridge_client.h"
#include "mcp/json_write.h"
#include "mcp/tool_result.h"
#include "platform/form_urlencoded.h"

namespace keyporter {
namespace {

using nlohmann::json;
using Answer = std::expected<json, std::string>;

// Every success is the broker's reply re-written compactly with sorted keys.
json tool_answer(const std::string& tool, const Answer& answer) {
  if (!answer) return mcp::text_error(tool + " failed: " + answer.error());
  return mcp::text_result(mcp::to_compact_json(*answer));
}

// The listing tools check only the workspace id; the broker judges the rest.
json list_by_terminal(const std::string& tool, std::string_view route, const json& arguments) {
  const json* id = arguments.is_object() && arguments.contains("terminalId") ? &arguments["terminalId"] : nullptr;
  if (id == nullptr || !id->is_string()) return mcp::text_error(tool + " requires terminalId");
  std::string path(route);
  path += "?terminalId=" + platform::form_urlencode(id->get_ref<const std::string&>());
  return tool_answer(tool, bridge_get(path));
}

// The arguments go to the broker whole, members the catalogue does not list included.
json forward_arguments(const std::string& tool, std::string_view route, const json& arguments) {
  return tool_answer(tool, bridge_post(route, arguments));
}

struct Route {
  json (*run)(const std::string& tool, std::string_view route, const json& arguments);
  std::string_view path;
};

const std::map<std::string, Route, std::less<>>& routes() {
  static const std::map<std::string, Route, std::less<>> table = {
      {"list_halvora_secrets", {list_by_terminal, "/inventory"}},
      {"list_secret_capabilities", {list_by_terminal, "/capabilities"}},
      {"request_secret_authorization", {forward_arguments, "/approval-request"}},
      {"request_with_secret", {forward_arguments, "/request"}},
  };
  return table;
}

}  // namespace

json call_tool(const std::string& name, const json& arguments) {
  auto route = routes().find(name);
  if (route == routes().end()) return mcp::text_error("unknown tool: " + name);
  return route->second.run(name, route->second.path, arguments);
}

}  // namespace keyporter
