#pragma once
// The two memory tools of lorekeep; each returns a tool result built with
// text_result / text_error.
#include <nlohmann/json.hpp>

#include "db/database.h"

namespace lorekeep {

nlohmann::json search_memory_tool(const db::Database& database, const nlohmann::json& arguments);
nlohmann::json remember_memory_tool(const db::Database& database, const nlohmann::json& arguments);

}  // namespace lorekeep
