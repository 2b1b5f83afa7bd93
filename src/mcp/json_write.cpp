/*
 * Writes a JSON value as text on a single line.
 */
#include "mcp/json_write.h"

namespace mcp {

std::string to_compact_json(const nlohmann::json& value) {
  // Invalid UTF-8 becomes U+FFFD; dump's default handler would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace mcp
