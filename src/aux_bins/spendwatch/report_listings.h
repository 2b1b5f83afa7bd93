#pragma once
// Texts of the three listings: ad accounts, Pages and campaigns.
#include <string>

#include <nlohmann/json.hpp>

namespace spendwatch {

inline constexpr const char* kNoAdAccounts = "No se encontraron cuentas publicitarias de Meta.";

// One line per ad account, amounts exactly as Meta sends them.
std::string accounts_report(const nlohmann::json& answer);
// One line per Page, with the linked Instagram username when there is one.
std::string pages_report(const nlohmann::json& answer);
// One block of campaigns under `label` (an account id or name); budgets in
// minor units exactly as Meta sends them.
std::string format_campaigns(const std::string& label, const nlohmann::json& answer);

}  // namespace spendwatch
