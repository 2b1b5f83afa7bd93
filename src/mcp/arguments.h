#pragma once
// Reading a tool call's arguments. Arguments that are not a JSON object hold
// no member; a member of another JSON type than asked for reads as absent.
// What an absent member means (an error text, a default) is the tool's call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mcp {

// The member's text when it is a JSON string, or nullptr.
const std::string* string_argument(const nlohmann::json& arguments, std::string_view key);

// The string elements of the array member `key` in order (other elements
// skipped); empty when the member is absent or no array.
std::vector<std::string> string_elements(const nlohmann::json& arguments, std::string_view key);

// The member when it is a non-negative integer written without fraction or exponent.
std::optional<std::uint64_t> unsigned_argument(const nlohmann::json& arguments, std::string_view key);

// The arguments when they are a JSON object, else an object without members.
const nlohmann::json& object_arguments(const nlohmann::json& arguments);

}  // namespace mcp
