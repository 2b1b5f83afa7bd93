#pragma once
// The wiki and business-fact tools of lorekeep: the inputs each reads, its
// reader, and its handler, which returns a tool result built with
// text_result / text_error.
#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "db/database.h"
#include "mcp/tool_result.h"
#include "memory/remember_business.h"

namespace lorekeep {

struct ConsolidateMemoryInputs {
  std::string project;  // projectId, else the current directory's key
};

std::expected<ConsolidateMemoryInputs, std::string> consolidate_memory_inputs(const nlohmann::json& arguments);
mcp::ToolResult consolidate_memory(const db::Database& database, const ConsolidateMemoryInputs& inputs);

// "category" and "content" must be strings, else
// "remember_business requires 'category' and 'content'"; "title" when a string.
std::expected<memory::business::BusinessFactRequest, std::string> remember_business_inputs(
    const nlohmann::json& arguments);
mcp::ToolResult remember_business(const db::Database& database, const memory::business::BusinessFactRequest& request);

}  // namespace lorekeep
