#pragma once
// Reads one request line as exactly one JSON value.
//
// We parse ourselves instead of calling nlohmann's parser so that we control
// four things the protocol depends on: the fault text and its position
// (" at line L column C"), a hard nesting limit (so that a hostile line of
// 100 000 '[' can exhaust neither our stack while parsing nor while echoing
// an id), integer-versus-fraction fidelity for echoed ids, and a memory
// budget: a value costs the heap far more than its text (a three-byte "{},"
// becomes a 16-byte slot, a map and a teardown slot, over 100 bytes), so a
// 16 MiB line of empty objects would take over half a gigabyte. The reader
// keeps a running upper bound of what the value it builds holds and refuses
// the document once that passes json_value_budget() of the text's size.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace base {

// Containers nest fewer levels than this; one at this depth is a parse error.
inline constexpr int kMaxJsonDepth = 128;

struct JsonParseError {
  std::string reason;  // e.g. "expected value"
  std::size_t line = 1;
  std::size_t column = 0;
  // "{reason} at line {line} column {column}"
  [[nodiscard]] std::string describe() const;
};

// The most the value read from `text_size` bytes may hold: ten times the
// text plus 2 MiB, so that every document of ordinary shape (members with
// keys and values of a few bytes and more, long strings, numbers in rows)
// reads whatever its size, and any small document reads whatever its shape.
std::size_t json_value_budget(std::size_t text_size);

// Parses `text` as one JSON value with optional JSON white space around it.
// `text` must be valid UTF-8 (the loop checks that before parsing). The value
// may hold at most json_value_budget(text.size()) bytes, or `max_held_bytes`.
std::expected<nlohmann::json, JsonParseError> parse_json_text(std::string_view text);
std::expected<nlohmann::json, JsonParseError> parse_json_text(std::string_view text, std::size_t max_held_bytes);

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
