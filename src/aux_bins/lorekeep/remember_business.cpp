/*
 * Turns the arguments of a business-fact call into a request, then stores it and wraps the outcome
 * as a tool result. Reading and storing are separate steps, so a bad argument is reported before
 * the database is touched.
 */
#include "memory/remember_business.h"
#include "aux_bins/lorekeep/wiki_business_tools.h"
#include "mcp/arguments.h"
#include "mcp/tool_result.h"

namespace lorekeep {

std::expected<memory::business::BusinessFactRequest, std::string> remember_business_inputs(
    const nlohmann::json& arguments) {
  const std::string* category = mcp::string_argument(arguments, "category");
  const std::string* content = mcp::string_argument(arguments, "content");
  if (category == nullptr || content == nullptr) {
    return std::unexpected("remember_business requires 'category' and 'content'");
  }
  memory::business::BusinessFactRequest request;
  request.category = *category;
  request.content = *content;
  // The title is optional: when it is absent, the request keeps its default title and no error is
  // raised.
  if (const std::string* title = mcp::string_argument(arguments, "title")) request.title = *title;
  return request;
}

mcp::ToolResult remember_business(const db::Database& database, const memory::business::BusinessFactRequest& request) {
  auto outcome = memory::business::remember_business(database, request);
  // The error text is passed on as it stands, without a prefix.
  if (!outcome) return mcp::text_error(outcome.error());
  return mcp::text_result(*outcome);
}

}  // namespace lorekeep
