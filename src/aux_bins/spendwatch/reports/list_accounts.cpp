/*
 * Lists the ad accounts Meta returns for the connected user as Spanish text; read_report is handed
 * accounts_report as the formatter for the answer.
 */
#include "aux_bins/spendwatch/reports/list_accounts.h"

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/reports/common.h"

namespace spendwatch {

std::string accounts_report(const nlohmann::json& answer) {
  const AnswerRows rows = answer_rows(answer);
  if (rows.empty()) return kNoAdAccounts;
  std::string text = "Cuentas publicitarias de Meta (" + std::to_string(rows.size()) + "):\n";
  for (const nlohmann::json* account : rows) {
    // A value that text_member cannot give becomes a placeholder, so an incomplete account still
    // gets its line.
    text += "• " + text_member(*account, "name").value_or("(sin nombre)") + " — " +
            text_member(*account, "id").value_or("?") + " · estado: " + account_status_label(*account) +
            " · gastado: " + text_member(*account, "amount_spent").value_or("0") + " " +
            text_member(*account, "currency").value_or("") + "\n";
  }
  return text;
}

mcp::ToolResult meta_ads_list_accounts(MetaAdsApi& meta, const mcp::NoInputs& /*inputs*/) {
  // These fields must cover what the formatter reads.
  return read_report(meta, GraphPath("me/adaccounts"), "id,name,account_status,currency,amount_spent", accounts_report);
}

}  // namespace spendwatch
