#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace base {

// Compact JSON with members in byte order of their keys; non-ASCII text is
// written as raw UTF-8 and control characters as short or \u00xx escapes.
// Text that is not valid UTF-8 is written with U+FFFD instead of failing.
// Fractional numbers use their shortest round-trip digits: 1.5, 100.0,
// 0.00001, 1e16, 1.5e-7.
std::string to_compact_json(const nlohmann::json& value);

}  // namespace base
