/*
 * Stores one memory from a client's JSON arguments: the three required strings are checked
 * together before the project key is resolved or anything is written, and the outcome of the
 * database call becomes either an error text or a confirmation.
 */
#include "aux_bins/lorekeep/memory_tools.h"
#include "aux_bins/lorekeep/project_id.h"
#include "db/memory.h"
#include "mcp/arguments.h"
#include "mcp/tool_result.h"

namespace lorekeep {

mcp::ToolResult remember_memory_tool(const db::Database& database, const nlohmann::json& arguments) {
  const auto* type = mcp::string_argument(arguments, "type");
  const auto* title = mcp::string_argument(arguments, "title");
  const auto* content = mcp::string_argument(arguments, "content");
  if (type == nullptr || title == nullptr || content == nullptr) {
    return mcp::text_error("remember_memory requires 'type', 'title' and 'content'");
  }
  db::MemoryEvent event;
  event.project_id = resolve_project_id(arguments);
  event.type = *type;
  event.title = *title;
  event.content = *content;
  // The string elements of "tags", in order; other elements are skipped.
  event.tags = mcp::string_elements(arguments, "tags");
  event.source = "mcp";
  auto memory = db::memory_remember(database, event);
  if (!memory) return mcp::text_error("remember failed: " + memory.error());
  // The confirmation is built from the returned memory, not from the event, because the event
  // carries no id.
  return mcp::text_result("Remembered \"" + memory->title + "\" (" + memory->type + ") \u2014 id " + memory->id);
}

}  // namespace lorekeep
