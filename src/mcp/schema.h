#pragma once
// A tool's input schema as plain data. A tool table builds it with the small
// functions below and never writes JSON itself; the core writes it as the
// "inputSchema" that tools/list shows (server.cpp). Only what the tables use
// is here: a type, a description, allowed values, an integer minimum, the item
// type of a list, the value type of a map, properties and required names.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mcp {

struct Property;

struct Schema {
  std::string type;  // "string", "number", "integer", "boolean", "array" or "object"
  std::optional<std::string> description;
  std::vector<std::string> allowed;  // "enum", in order; none when empty
  std::optional<std::int64_t> minimum;
  std::string item_type;  // arrays: "items": {"type": item_type}
  // An object used as a map: "additionalProperties": {"type": value_type}.
  // Any other object writes "properties", even when it has none.
  std::string value_type;
  std::vector<Property> properties;
  std::vector<std::string> required;  // in order; no "required" when empty
};

// One named property of an object schema; names are unique within an object.
struct Property {
  std::string name;
  Schema schema;
};

Schema text(std::optional<std::string> description = std::nullopt);
Schema number(std::optional<std::string> description = std::nullopt);
Schema integer(std::optional<std::string> description = std::nullopt);
Schema boolean(std::optional<std::string> description = std::nullopt);

// An array of strings.
Schema string_list(std::optional<std::string> description = std::nullopt);

// An object whose members are all strings, names free.
Schema string_map(std::optional<std::string> description = std::nullopt);

// A string that must be one of `allowed` (listed in that order).
Schema one_of(std::optional<std::string> description, std::span<const std::string_view> allowed);

Schema object(std::vector<Property> properties, std::vector<std::string> required = {});

// `object` with `property` added after its others.
Schema with_property(Schema object, Property property);

}  // namespace mcp
