/*
 * Writes the Spanish listings of ad accounts, Pages and campaigns. All three work alike: rows come
 * from answer_rows, an empty list gives a fixed sentence, and otherwise a heading with the row
 * count is followed by one bullet per row. A missing member gets a fallback text, so an incomplete
 * row is still listed. The count covers only the rows of the answer passed in.
 */
#include "aux_bins/spendwatch/report_listings.h"

#include <optional>

#include "aux_bins/spendwatch/labels.h"
#include "aux_bins/spendwatch/numbers.h"
#include "aux_bins/spendwatch/report_metrics.h"

namespace spendwatch {
namespace {

// `fallback` must not be null, since a std::string is built from it when the member is missing.
std::string text_or(const nlohmann::json& row, const char* key, const char* fallback) {
  return text_member(row, key).value_or(fallback);
}

std::string instagram_part(const nlohmann::json& page) {
  if (!page.is_object()) return {};
  auto account = page.find("instagram_business_account");
  if (account == page.end()) return {};
  // The username sits one level down, inside the linked account. An account without one adds
  // nothing to the line.
  auto username = text_member(*account, "username");
  return username ? " · Instagram: @" + *username : std::string();
}

// Prefers effective_status, which takes in more than the campaign's own switch: an effective
// "WITH_ISSUES" is shown even when status says "ACTIVE".
std::string campaign_status_or_unknown(const nlohmann::json& campaign) {
  if (auto status = text_member(campaign, "effective_status")) return *status;
  return text_or(campaign, "status", "?");
}

std::string campaign_budget(const nlohmann::json& campaign) {
  // The daily budget wins if both are present. The text is not scaled, so "5000" prints as
  // "5000/día" whatever the currency.
  if (auto daily = text_member(campaign, "daily_budget")) return *daily + "/día";
  if (auto lifetime = text_member(campaign, "lifetime_budget")) return *lifetime + " (total)";
  return "sin presupuesto fijo";
}

}  // namespace

std::string accounts_report(const nlohmann::json& answer) {
  const nlohmann::json& rows = answer_rows(answer);
  if (rows.empty()) return kNoAdAccounts;
  std::string text = "Cuentas publicitarias de Meta (" + std::to_string(rows.size()) + "):\n";
  for (const auto& account : rows) {
    text += "• " + text_or(account, "name", "(sin nombre)") + " — " + text_or(account, "id", "?") +
            " · estado: " + account_status_label(account) + " · gastado: " + text_or(account, "amount_spent", "0") +
            " " + text_or(account, "currency", "") + "\n";
  }
  return text;
}

std::string pages_report(const nlohmann::json& answer) {
  const nlohmann::json& rows = answer_rows(answer);
  if (rows.empty()) return "No se encontraron páginas de Facebook disponibles.";
  std::string text = "Páginas de Facebook disponibles (" + std::to_string(rows.size()) + "):\n";
  for (const auto& page : rows) {
    text += "• " + text_or(page, "name", "(sin nombre)") + " — " + text_or(page, "id", "?") + instagram_part(page) +
            "\n";
  }
  return text;
}

std::string format_campaigns(const std::string& label, const nlohmann::json& answer) {
  const nlohmann::json& rows = answer_rows(answer);
  // The sentence speaks of active or paused campaigns, but nothing is filtered here; that choice
  // belongs to whoever requested the answer.
  if (rows.empty()) return "No hay campañas activas o pausadas en " + label + ".";
  std::string text = "Campañas en " + label + " (" + std::to_string(rows.size()) + "):\n";
  for (const auto& campaign : rows) {
    text += "• " + text_or(campaign, "name", "(sin nombre)") + " — " + text_or(campaign, "id", "?") +
            " · estado: " + campaign_status_or_unknown(campaign) + " · objetivo: " +
            text_or(campaign, "objective", "") + " · presupuesto: " + campaign_budget(campaign) + "\n";
  }
  return text;
}

}  // namespace spendwatch
