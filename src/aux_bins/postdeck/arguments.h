#pragma once
// Readers of tool arguments. The input schema is advisory: each tool reads
// what it needs with these and ignores everything else.
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/text_or.h"

namespace postdeck {

// A JSON string that is not blank, trimmed; otherwise
// "falta el parámetro requerido: {key}".
base::TextOr required_str(const nlohmann::json& arguments, const char* key);

// Whether the member `key` is a JSON array.
bool has_array(const nlohmann::json& arguments, const char* key);

// Whether the member `key` is the JSON value true (not a string or number
// that reads as true).
bool is_true(const nlohmann::json& arguments, const char* key);

// Trimmed, non-blank string elements of the array `key`; other elements are
// skipped. Fails with the missing-parameter text when `key` is not an array.
std::expected<std::vector<std::string>, std::string> string_array(const nlohmann::json& arguments, const char* key);

std::string trimmed(const std::string& text);

std::string missing_parameter(const char* key);

}  // namespace postdeck
