/*
 * Reads the arguments of a remember call into plain inputs, then copies them into an event, stores
 * it and reports the result. The project key is settled while reading, so the storing step never
 * looks at the working directory.
 */
#include "aux_bins/lorekeep/memory_tools.h"
#include "aux_bins/lorekeep/project_id.h"
#include "db/memory.h"
#include "mcp/arguments.h"
#include "mcp/tool_result.h"

namespace lorekeep {

std::expected<RememberMemoryInputs, std::string> remember_memory_inputs(const nlohmann::json& arguments) {
  const auto* type = mcp::string_argument(arguments, "type");
  const auto* title = mcp::string_argument(arguments, "title");
  const auto* content = mcp::string_argument(arguments, "content");
  // One message covers all three, whichever is missing. An empty string is present and passes.
  if (type == nullptr || title == nullptr || content == nullptr) {
    return std::unexpected("remember_memory requires 'type', 'title' and 'content'");
  }
  // The string elements of "tags", in order; other elements are skipped.
  return RememberMemoryInputs{*type, *title, *content, mcp::string_elements(arguments, "tags"),
                              resolve_project_id(arguments)};
}

mcp::ToolResult remember_memory(const db::Database& database, const RememberMemoryInputs& inputs) {
  db::MemoryEvent event;
  event.project_id = inputs.project;
  event.type = inputs.type;
  event.title = inputs.title;
  event.content = inputs.content;
  event.tags = inputs.tags;
  // Marks the memory as coming from a tool call; the commit capture writes "git-hook" here.
  event.source = "mcp";
  auto memory = db::memory_remember(database, event);
  if (!memory) return mcp::text_error("remember failed: " + memory.error());
  // Built from the memory the store returned, not from the inputs. With title "Use WAL", type
  // "decision" and id "42" it reads: Remembered "Use WAL" (decision) — id 42.
  return mcp::text_result("Remembered \"" + memory->title + "\" (" + memory->type + ") \u2014 id " + memory->id);
}

}  // namespace lorekeep
