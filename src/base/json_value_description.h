#pragma once
// How strict readers name a value of the wrong type in their errors, in the
// usual JSON-reader wording: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace base {

std::string describe_json_value(const nlohmann::json& value);

}  // namespace base
