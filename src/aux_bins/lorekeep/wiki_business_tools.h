#pragma once
// The wiki and business-fact tools of lorekeep; each returns a tool result
// built with text_result / text_error.
#include <nlohmann/json.hpp>

#include "db/database.h"

namespace lorekeep {

nlohmann::json consolidate_memory_tool(const db::Database& database, const nlohmann::json& arguments);
nlohmann::json remember_business_tool(const db::Database& database, const nlohmann::json& arguments);

}  // namespace lorekeep
