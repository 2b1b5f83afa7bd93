#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace keyporter {

// Runs one tool by its exact name; always a tool result, never a throw.
nlohmann::json call_tool(const std::string& name, const nlohmann::json& arguments);

}  // namespace keyporter
