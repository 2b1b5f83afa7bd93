#pragma once
// Fixed labels of Meta states.
#include <string>

#include <nlohmann/json.hpp>

namespace spendwatch {

// "effective_status" text, else "status" text, else "UNKNOWN".
std::string campaign_status(const nlohmann::json& campaign);

// Label of an ad account's "account_status" ("activa", "código 42", "desconocido", …).
std::string account_status_label(const nlohmann::json& account);

}  // namespace spendwatch
