/*
 * Builds the Schema values that describe tool inputs. Each function starts from typed, which sets
 * the type and description, and then fills the fields its kind needs. None of them sets minimum,
 * so a caller that wants one sets it on the result.
 */
#include "mcp/schema.h"

#include <utility>

namespace mcp {
namespace {

Schema typed(std::string type, std::optional<std::string> description) {
  Schema schema;
  schema.type = std::move(type);
  schema.description = std::move(description);
  return schema;
}

}  // namespace

Schema text(std::optional<std::string> description) { return typed("string", std::move(description)); }
Schema number(std::optional<std::string> description) { return typed("number", std::move(description)); }
Schema integer(std::optional<std::string> description) { return typed("integer", std::move(description)); }
Schema boolean(std::optional<std::string> description) { return typed("boolean", std::move(description)); }

Schema string_list(std::optional<std::string> description) {
  Schema schema = typed("array", std::move(description));
  schema.item_type = "string";
  return schema;
}

Schema string_map(std::optional<std::string> description) {
  Schema schema = typed("object", std::move(description));
  schema.value_type = "string";
  return schema;
}

Schema one_of(std::optional<std::string> description, std::span<const std::string_view> allowed) {
  Schema schema = text(std::move(description));
  // The views are copied into strings, so the schema does not depend on the caller's list. An
  // empty list leaves allowed empty, which means no "enum" at all.
  schema.allowed.assign(allowed.begin(), allowed.end());
  return schema;
}

Schema object(std::vector<Property> properties, std::vector<std::string> required) {
  Schema schema = typed("object", std::nullopt);
  schema.properties = std::move(properties);
  schema.required = std::move(required);
  return schema;
}

// Works on its own copy, so a base schema passed by name stays as it was and can be extended
// again. The new property is optional, since required is left alone, and its name is not checked
// against the others.
Schema with_property(Schema object, Property property) {
  object.properties.push_back(std::move(property));
  return object;
}

}  // namespace mcp
