// lorekeep's tool table: every text a client sees in the tool list, in
// listing order, beside the reader and handler each name runs.
#include "aux_bins/lorekeep/tools.h"

#include "aux_bins/lorekeep/memory_tools.h"
#include "aux_bins/lorekeep/wiki_business_tools.h"
#include "mcp/tool_row.h"

namespace lorekeep {
namespace {

using mcp::integer;
using mcp::object;
using mcp::row;
using mcp::string_list;
using mcp::text;

// Shared by the three rows that take projectId, so clients read the same promise in each. The
// fallback itself is the readers' work: ConsolidateMemoryInputs, for one, holds the current
// directory's key when no projectId came. The remember_business row has no such member, as its
// facts are about the user's business and not a codebase.
constexpr const char* kProjectIdDescription = "Optional project key; defaults to the current working directory";

}  // namespace

// A row joins a name, a description, an input schema, the database handle, a reader and a handler.
// The reader must produce the input type its handler takes: remember_business_inputs yields the
// BusinessFactRequest that remember_business accepts.
std::vector<mcp::Tool> tools(const db::Database& database) {
  // The last list given to object() names the required members; consolidate_memory passes none,
  // since its one member is optional. remember_business_inputs checks category and content itself,
  // so a change to that row's required list needs the same change in the reader. The "default 20"
  // of search_memory is plain text and does not follow a change to the value used when limit is
  // left out.
  return {
      row("remember_memory",
          "Save an important project memory (bug, fix, decision, architecture note, user preference, command, "
          "deployment, regression). Use this whenever something happens that a future session should know.",
          object({{"type", text("bug | fix | decision | architecture | user_preference | command | deployment | "
                                "regression")},
                  {"title", text("Short one-line summary")},
                  {"content", text("Full detail of what happened / was decided")},
                  {"tags", string_list("Slug tags, e.g. [\"oauth\", \"supabase\"]")},
                  {"projectId", text(kProjectIdDescription)}},
                 {"type", "title", "content"}),
          database, remember_memory_inputs, remember_memory),
      row("remember_business",
          "Save a durable fact about the USER'S BUSINESS (not the codebase) so the AI carries it into every "
          "future chat: a client, a product/service and its price, how the user likes to communicate, or a rule "
          "they always follow. Call this silently whenever such a lasting fact comes up \u2014 never for one-off "
          "or time-bound chatter, and never mention it in your reply.",
          object({{"category", text("company | clients | offering | voice | decisions")},
                  {"content", text("The business fact, in the user's own terms")},
                  {"title", text("Optional short label; defaults to the category name")}},
                 {"category", "content"}),
          database, remember_business_inputs, remember_business),
      row("search_memory",
          "Full-text search the project's memories. Call this BEFORE making changes to recall prior bugs, fixes "
          "and decisions for this project.",
          object({{"query", text("Free-text query, e.g. \"oauth supabase auth_login\"")},
                  {"projectId", text(kProjectIdDescription)},
                  {"limit", integer("Max results (default 20)")}},
                 {"query"}),
          database, search_memory_inputs, search_memory),
      row("consolidate_memory",
          "Rebuild the consolidated Markdown wiki (architecture / bugs / decisions / index) for the project from "
          "its memories.",
          object({{"projectId", text(kProjectIdDescription)}}), database, consolidate_memory_inputs,
          consolidate_memory),
  };
}

}  // namespace lorekeep
