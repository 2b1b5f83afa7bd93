#pragma once
// The spendwatch tool table: one row per tool in listing order, each bound to the
// process's one Graph client (none for a preview-only tool). Where each tool's
// code lives: ARCHITECTURE.md.
#include <vector>

#include "mcp/server.h"

namespace spendwatch {

class MetaAdsApi;

// Every handler returns a tool result built with mcp::text_result or
// mcp::text_error and never throws. An unknown name answers
// "herramienta desconocida: {name}" (main.cpp).
std::vector<mcp::Tool> tools(MetaAdsApi& meta);

}  // namespace spendwatch
