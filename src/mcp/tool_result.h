#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace mcp {

// {"content":[{"text":T,"type":"text"}]}
nlohmann::json text_result(std::string text);
// The same plus "isError":true.
nlohmann::json text_error(std::string text);

}  // namespace mcp
