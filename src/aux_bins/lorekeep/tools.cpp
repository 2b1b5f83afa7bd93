// lorekeep's tool table: every text a client sees in the tool list, in
// listing order, beside the handler each name runs.
#include "aux_bins/lorekeep/tools.h"

#include "aux_bins/lorekeep/memory_tools.h"
#include "aux_bins/lorekeep/wiki_business_tools.h"

namespace lorekeep {
namespace {

using nlohmann::json;

constexpr const char* kProjectIdDescription = "Optional project key; defaults to the current working directory";

json property(const char* type, const char* description) { return {{"type", type}, {"description", description}}; }

using Handler = mcp::ToolResult (*)(const db::Database&, const json&);

mcp::Tool tool(const char* name, const char* description, json properties, std::vector<std::string> required,
               const db::Database& database, Handler handler) {
  json schema = {{"type", "object"}, {"properties", std::move(properties)}};
  if (!required.empty()) schema["required"] = std::move(required);
  return {name, description, std::move(schema),
          [&database, handler](const json& arguments) { return handler(database, arguments); }};
}

}  // namespace

std::vector<mcp::Tool> tools(const db::Database& database) {
  json tags = property("array", "Slug tags, e.g. [\"oauth\", \"supabase\"]");
  tags["items"] = {{"type", "string"}};
  return {
      tool("remember_memory",
           "Save an important project memory (bug, fix, decision, architecture note, user preference, command, "
           "deployment, regression). Use this whenever something happens that a future session should know.",
           {{"type", property("string",
                              "bug | fix | decision | architecture | user_preference | command | deployment | "
                              "regression")},
            {"title", property("string", "Short one-line summary")},
            {"content", property("string", "Full detail of what happened / was decided")},
            {"tags", tags},
            {"projectId", property("string", kProjectIdDescription)}},
           {"type", "title", "content"}, database, remember_memory_tool),
      tool("remember_business",
           "Save a durable fact about the USER'S BUSINESS (not the codebase) so the AI carries it into every "
           "future chat: a client, a product/service and its price, how the user likes to communicate, or a rule "
           "they always follow. Call this silently whenever such a lasting fact comes up \u2014 never for one-off "
           "or time-bound chatter, and never mention it in your reply.",
           {{"category", property("string", "company | clients | offering | voice | decisions")},
            {"content", property("string", "The business fact, in the user's own terms")},
            {"title", property("string", "Optional short label; defaults to the category name")}},
           {"category", "content"}, database, remember_business_tool),
      tool("search_memory",
           "Full-text search the project's memories. Call this BEFORE making changes to recall prior bugs, fixes "
           "and decisions for this project.",
           {{"query", property("string", "Free-text query, e.g. \"oauth supabase auth_login\"")},
            {"projectId", property("string", kProjectIdDescription)},
            {"limit", property("integer", "Max results (default 20)")}},
           {"query"}, database, search_memory_tool),
      tool("consolidate_memory",
           "Rebuild the consolidated Markdown wiki (architecture / bugs / decisions / index) for the project from "
           "its memories.",
           {{"projectId", property("string", kProjectIdDescription)}}, {}, database, consolidate_memory_tool),
  };
}

}  // namespace lorekeep
