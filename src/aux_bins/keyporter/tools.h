#pragma once
#include <vector>

#include "mcp/server.h"

namespace keyporter {

// The tools in listing order; each always answers with a tool result.
std::vector<mcp::Tool> tools();

}  // namespace keyporter
