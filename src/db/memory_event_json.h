#pragma once
// The JSON form of a MemoryEvent, read strictly: a missing required field, a
// repeated field or a value of the wrong type is an error naming the field or
// the type, with its position; unknown keys are ignored.
#include <expected>
#include <string>
#include <string_view>

#include "db/memory.h"

namespace db {

// Keys: projectId, type, title, content (strings, required); tags (array of
// strings, absent means none; null is an error); source (string or null);
// confidence (number or null). Errors read like
// "missing field `title` at line 1 column 42".
std::expected<MemoryEvent, std::string> parse_memory_event_json(std::string_view text);

}  // namespace db
