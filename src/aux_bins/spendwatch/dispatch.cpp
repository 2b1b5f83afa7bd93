/*
 * Runs the first table entry whose name matches exactly, replacing arguments that are not an
 * object with an empty one; an unknown name gets an error result.
 */
#include "aux_bins/spendwatch/tools.h"
#include "mcp/tool_result.h"

namespace spendwatch {

nlohmann::json call_tool(HttpMetaAds& meta, const std::string& name, const nlohmann::json& arguments) {
  static const nlohmann::json kNoArguments = nlohmann::json::object();
  for (const ToolEntry& entry : tool_table()) {
    if (entry.name == name) return entry.handler(meta, arguments.is_object() ? arguments : kNoArguments);
  }
  return mcp::text_error("herramienta desconocida: " + name);
}

}  // namespace spendwatch
