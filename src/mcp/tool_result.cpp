/*
 * Builds the JSON forms of a tool's answer; the error form is the plain text form with isError
 * added.
 */
#include "mcp/tool_result.h"

#include <utility>

namespace mcp {

nlohmann::json text_result(std::string text) {
  nlohmann::json item = {{"text", std::move(text)}, {"type", "text"}};
  return {{"content", nlohmann::json::array({std::move(item)})}};
}

nlohmann::json text_error(std::string text) {
  nlohmann::json result = text_result(std::move(text));
  result["isError"] = true;
  return result;
}

}  // namespace mcp
