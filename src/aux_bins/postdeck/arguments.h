#pragma once
// Readers of tool arguments. The input schema is advisory: each tool reads
// what it needs with these and ignores everything else.
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace postdeck {

// A JSON string that is not blank, trimmed; otherwise
// "falta el parámetro requerido: {key}".
std::expected<std::string, std::string> required_str(const nlohmann::json& arguments, const char* key);

// The member when it is a JSON array, else nothing.
const nlohmann::json* array_member(const nlohmann::json& arguments, const char* key);

// Trimmed, non-blank string elements of the array `key`; other elements are
// skipped. Fails with the missing-parameter text when `key` is not an array.
std::expected<std::vector<std::string>, std::string> string_array(const nlohmann::json& arguments, const char* key);

std::string trimmed(const std::string& text);

std::string missing_parameter(const char* key);

}  // namespace postdeck
