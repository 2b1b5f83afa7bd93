#pragma once
// Reads one request line as exactly one JSON value.
//
// We parse ourselves instead of calling nlohmann's parser so that we control
// three things the protocol depends on: the fault text and its position
// (" at line L column C"), a hard nesting limit (so that a hostile line of
// 100 000 '[' can exhaust neither our stack while parsing nor while echoing
// an id), and integer-versus-fraction fidelity for echoed ids.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace base {

// Containers may nest at most this deep; the next level is a parse error.
inline constexpr int kMaxJsonDepth = 128;

struct JsonParseError {
  std::string reason;  // e.g. "expected value"
  std::size_t line = 1;
  std::size_t column = 0;
  // "{reason} at line {line} column {column}"
  [[nodiscard]] std::string describe() const;
};

// Parses `text` as one JSON value with optional JSON white space around it.
// `text` must be valid UTF-8 (the loop checks that before parsing).
std::expected<nlohmann::json, JsonParseError> parse_json_text(std::string_view text);

// Helper for readers that need the text of the error only.
std::expected<nlohmann::json, std::string> parse_json(std::string_view text);

// The member `key` of `value` when it is an object holding one, else nullptr.
const nlohmann::json* json_member(const nlohmann::json& value, std::string_view key);

// Typed views of a value, for readers that need no more of the JSON type.
bool json_is_object(const nlohmann::json& value);
bool json_is_list(const nlohmann::json& value);
// The value when it is an object, else an empty object.
const nlohmann::json& json_object_or_empty(const nlohmann::json& value);
// True only for the JSON value true (not 1, not "true").
bool json_is_true(const nlohmann::json& value);
// The text of a string value, else nullptr.
const std::string* json_text(const nlohmann::json& value);
// A non-negative integer as the reader stored it (no fraction, no sign).
std::optional<std::uint64_t> json_unsigned(const nlohmann::json& value);
// The elements of a list, in order; nothing for any other value.
std::vector<const nlohmann::json*> json_items(const nlohmann::json& value);

// The kind of a value in the wording below, without the value itself (for
// errors that must not repeat what they read): "null", "boolean", "integer",
// "floating point", "string", "sequence", "map".
std::string json_kind(const nlohmann::json& value);

// How strict readers name a value of the wrong type in their errors, in the
// usual JSON-reader wording: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace base
