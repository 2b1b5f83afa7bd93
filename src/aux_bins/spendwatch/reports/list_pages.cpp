/*
 * Lists the Facebook Pages of the connected user as text, adding the linked Instagram name where
 * the answer holds one. The request and its errors go through read_report, which is given
 * pages_report to format the answer.
 */
#include "aux_bins/spendwatch/reports/list_pages.h"

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/reports/common.h"

namespace spendwatch {
namespace {

std::string instagram_part(const nlohmann::json& page) {
  // A Page with no linked account, or one without a username, yields an empty string, so its line
  // simply ends after the id.
  auto username = text_member(member_or_null(page, "instagram_business_account"), "username");
  return username ? " · Instagram: @" + *username : std::string();
}

}  // namespace

std::string pages_report(const nlohmann::json& answer) {
  const AnswerRows rows = answer_rows(answer);
  if (rows.empty()) return "No se encontraron páginas de Facebook disponibles.";
  std::string text = "Páginas de Facebook disponibles (" + std::to_string(rows.size()) + "):\n";
  for (const nlohmann::json* page : rows) {
    text += "• " + text_member(*page, "name").value_or("(sin nombre)") + " — " +
            text_member(*page, "id").value_or("?") + instagram_part(*page) + "\n";
  }
  return text;
}

mcp::ToolResult meta_ads_list_pages(MetaAdsApi& meta, const mcp::NoInputs& /*inputs*/) {
  // Page access tokens are never asked for.
  return read_report(meta, GraphPath("me/accounts"), "id,name,instagram_business_account{id,username}", pages_report);
}

}  // namespace spendwatch
