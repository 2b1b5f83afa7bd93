#pragma once
// postdeck's own readers of tool arguments (required_str and the confirm
// check are the core's, mcp/arguments.h). The input schema is advisory: each
// tool reads what it needs and ignores everything else.
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace postdeck {

// Whether the member `key` is a JSON array.
bool has_array(const nlohmann::json& arguments, const char* key);

// Trimmed, non-blank string elements of the array `key`; other elements are
// skipped. Fails with the missing-parameter text when `key` is not an array.
std::expected<std::vector<std::string>, std::string> string_array(const nlohmann::json& arguments, const char* key);

std::string trimmed(const std::string& text);

}  // namespace postdeck
