#pragma once
// Ids that travel inside Graph paths and parameters.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace spendwatch {

// ASCII letters and digits and "-", ".", "_", ":".
bool is_identifier_char(char c);
// "." and "..": made of identifier characters, yet as a path segment they
// would step to another Graph endpoint ("/v21.0/../insights" is "/insights").
inline bool is_dot_segment(std::string_view id) { return id == "." || id == ".."; }

// Not empty, made only of identifier characters, and not a dot segment, so
// that it always stands for itself in a Graph path.
bool is_identifier(std::string_view text);

// Trimmed text when it begins with "act_" (exactly, lower case), else "act_" + trimmed text.
std::string normalize_ad_account_id(std::string_view text);

// The "id" member of a create answer when it is a non-empty identifier text
// (used unchanged), else "Meta no devolvió un id válido para {what}".
std::expected<std::string, std::string> response_id(const nlohmann::json& answer, std::string_view what);

}  // namespace spendwatch
