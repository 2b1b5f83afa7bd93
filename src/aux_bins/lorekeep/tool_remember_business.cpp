/*
 * Handles a business-fact call straight from the raw JSON: checks the two required strings, fills
 * a request, stores it and wraps the outcome as a tool result.
 */
#include "aux_bins/lorekeep/wiki_business_tools.h"
#include "mcp/tool_result.h"
#include "memory/remember_business.h"

namespace lorekeep {

nlohmann::json remember_business_tool(const db::Database& database, const nlohmann::json& arguments) {
  // find() on a value that is not an object simply finds nothing.
  auto category = arguments.find("category");
  auto content = arguments.find("content");
  // The order matters: each iterator is compared with end() before it is dereferenced.
  if (category == arguments.end() || !category->is_string() || content == arguments.end() ||
      !content->is_string()) {
    return mcp::text_error("remember_business requires 'category' and 'content'");
  }
  memory::business::BusinessFactRequest request;
  // get_ref throws when the stored type differs, so the is_string checks above must come first.
  request.category = category->get_ref<const std::string&>();
  request.content = content->get_ref<const std::string&>();
  // A title of another type, such as a number, is ignored like a missing one.
  if (auto title = arguments.find("title"); title != arguments.end() && title->is_string()) {
    request.title = title->get_ref<const std::string&>();
  }
  auto outcome = memory::business::remember_business(database, request);
  if (!outcome) return mcp::text_error(outcome.error());
  return mcp::text_result(*outcome);
}

}  // namespace lorekeep
