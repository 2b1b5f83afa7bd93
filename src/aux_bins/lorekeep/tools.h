#pragma once
#include <vector>

#include "db/database.h"
#include "mcp/server.h"

namespace lorekeep {

// The tools in listing order, each bound to the process's database handle.
std::vector<mcp::Tool> tools(const db::Database& database);

}  // namespace lorekeep
