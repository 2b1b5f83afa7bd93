#pragma once
// meta_ads_list_accounts: the ad accounts of the connected user.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "mcp/tool_result.h"
#include "mcp/tool_row.h"

namespace spendwatch {

class MetaAdsApi;

inline constexpr const char* kNoAdAccounts = "No se encontraron cuentas publicitarias de Meta.";

// One line per ad account, amounts exactly as Meta sends them.
std::string accounts_report(const nlohmann::json& answer);

mcp::ToolResult meta_ads_list_accounts(MetaAdsApi& meta, const mcp::NoInputs& inputs);

}  // namespace spendwatch
