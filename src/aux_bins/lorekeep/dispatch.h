#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace lorekeep {

// Runs the tool named `name` exactly; an unknown name is a tool error.
nlohmann::json call_tool(const db::Database& database, const std::string& name, const nlohmann::json& arguments);

}  // namespace lorekeep
