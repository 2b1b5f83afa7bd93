#include "aux_bins/lorekeep/arguments.h"
#include "aux_bins/lorekeep/memory_tools.h"
#include "aux_bins/lorekeep/project_id.h"
#include "db/memory.h"
#include "mcp/tool_result.h"

namespace lorekeep {
namespace {

// The string elements of a "tags" array, in order; other elements are skipped.
std::vector<std::string> tags_argument(const nlohmann::json& arguments) {
  std::vector<std::string> tags;
  const auto* value = argument(arguments, "tags");
  if (value == nullptr || !value->is_array()) return tags;
  for (const auto& element : *value) {
    if (element.is_string()) tags.push_back(element.get<std::string>());
  }
  return tags;
}

}  // namespace

nlohmann::json remember_memory_tool(const db::Database& database, const nlohmann::json& arguments) {
  const auto* type = string_argument(arguments, "type");
  const auto* title = string_argument(arguments, "title");
  const auto* content = string_argument(arguments, "content");
  if (type == nullptr || title == nullptr || content == nullptr) {
    return mcp::text_error("remember_memory requires 'type', 'title' and 'content'");
  }
  db::MemoryEvent event;
  event.project_id = resolve_project_id(arguments);
  event.type = *type;
  event.title = *title;
  event.content = *content;
  event.tags = tags_argument(arguments);
  event.source = "mcp";
  auto memory = db::memory_remember(database, event);
  if (!memory) return mcp::text_error("remember failed: " + memory.error());
  return mcp::text_result("Remembered \"" + memory->title + "\" (" + memory->type + ") \u2014 id " + memory->id);
}

}  // namespace lorekeep
