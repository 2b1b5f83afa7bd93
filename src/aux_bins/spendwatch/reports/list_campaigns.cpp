/*
 * Lists campaigns either for one named account or for the accounts found under the user, depending
 * on whether an account id was given. Both routes send the same campaign_list_params and render
 * through format_campaigns, so their blocks look alike. The walk over several accounts first
 * fetches the account list and then makes one campaign request at a time, counting what it has
 * listed. A failed request on either route ends the call with an error, not a partial list.
 */
#include "aux_bins/spendwatch/reports/list_campaigns.h"

#include <cstdint>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/identifiers.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "aux_bins/spendwatch/reports/common.h"
#include "aux_bins/spendwatch/reports/list_accounts.h"
#include "base/text_or.h"
#include "platform/path_segment.h"

namespace spendwatch {
namespace {

constexpr std::int64_t kDefaultCampaignLimit = 25;
constexpr std::int64_t kMaxCampaignLimit = 50;

Params campaign_list_params(std::int64_t limit) {
  return {
      {"fields", "id,name,status,effective_status,objective,daily_budget,lifetime_budget,start_time,stop_time"},
      {"effective_status", "['ACTIVE','PAUSED']"},
      {"limit", std::to_string(limit)},
  };
}

base::TextOr campaigns_of_one_account(MetaAdsApi& meta, const std::string& given_id, std::int64_t limit) {
  // The raw text is checked before normalization, so an id with disallowed characters gets this
  // message and no request is sent.
  if (!is_identifier(given_id)) return std::unexpected("account_id contiene caracteres no permitidos");
  const std::string account = normalize_ad_account_id(given_id);
  auto path = id_path(account, "campaigns");
  if (!path) return std::unexpected(path.error());
  auto answer = meta.request(Method::get, *path, campaign_list_params(limit));
  if (!answer) return std::unexpected(answer.error());
  return format_campaigns(account, *answer);
}

// Walks the accounts in Meta's order until `limit` campaigns were listed;
// each account is asked for up to `limit`, so the total may pass it.
base::TextOr campaigns_of_all_accounts(MetaAdsApi& meta, std::int64_t limit) {
  auto accounts = meta.request(Method::get, GraphPath("me/adaccounts"), {{"fields", "id,name"}});
  if (!accounts) return std::unexpected(accounts.error());
  const AnswerRows rows = answer_rows(*accounts);
  if (rows.empty()) return kNoAdAccounts;

  std::string blocks;
  std::int64_t listed = 0;
  for (const nlohmann::json* account : rows) {
    auto id = text_member(*account, "id");
    if (!id) continue;
    // Account ids listed by Meta are used as received, as one path segment (a
    // "/", "?" or "#" in one cannot reach another endpoint or cut the query off).
    auto segment = platform::PathSegment::encode(*id);
    if (!segment) continue;  // "." or "..": no account to ask
    const std::string label = text_member(*account, "name").value_or(*id);
    auto answer = meta.request(Method::get, GraphPath(*segment, "campaigns"), campaign_list_params(limit));
    // One failing account discards the blocks gathered so far; the label tells the user which
    // account it was.
    if (!answer) return std::unexpected(label + ": " + answer.error());
    const std::size_t campaigns = answer_rows(*answer).size();
    // Skipping matters for the check after the loop: format_campaigns would return its "No hay
    // campañas" sentence here, and blocks would no longer be empty.
    if (campaigns == 0) continue;
    blocks += format_campaigns(label, *answer);
    listed += static_cast<std::int64_t>(campaigns);
    // With limit 25 and accounts holding 20, 25 and 5 campaigns, listed goes to 20, then 45, and
    // the third account is not asked.
    if (listed >= limit) break;
  }
  if (blocks.empty()) return "No hay campañas activas o pausadas en ninguna cuenta.";
  return blocks;
}

// A daily budget wins when both are present. The amount is printed as received, with no currency
// and no conversion to major units.
std::string campaign_budget(const nlohmann::json& campaign) {
  if (auto daily = text_member(campaign, "daily_budget")) return *daily + "/día";
  if (auto lifetime = text_member(campaign, "lifetime_budget")) return *lifetime + " (total)";
  return "sin presupuesto fijo";
}

}  // namespace

std::string format_campaigns(const std::string& label, const nlohmann::json& answer) {
  const AnswerRows rows = answer_rows(answer);
  if (rows.empty()) return "No hay campañas activas o pausadas en " + label + ".";
  std::string text = "Campañas en " + label + " (" + std::to_string(rows.size()) + "):\n";
  for (const nlohmann::json* campaign : rows) {
    // effective_status is preferred, the plain status is the second choice and "?" the last.
    const std::string status =
        text_member(*campaign, "effective_status").value_or(text_member(*campaign, "status").value_or("?"));
    text += "• " + text_member(*campaign, "name").value_or("(sin nombre)") + " — " +
            text_member(*campaign, "id").value_or("?") + " · estado: " + status +
            " · objetivo: " + text_member(*campaign, "objective").value_or("") +
            " · presupuesto: " + campaign_budget(*campaign) + "\n";
  }
  return text;
}

// Has no error path of its own; a malformed account_id is only refused later, in
// campaigns_of_one_account.
std::expected<CampaignListing, std::string> list_campaigns_inputs(const nlohmann::json& arguments) {
  return CampaignListing{clamped_integer(arguments, "limit", 1, kMaxCampaignLimit, kDefaultCampaignLimit),
                         non_blank_text(arguments, "account_id")};
}

mcp::ToolResult meta_ads_list_campaigns(MetaAdsApi& meta, const CampaignListing& listing) {
  if (listing.account_id) return mcp::text_or_error(campaigns_of_one_account(meta, *listing.account_id, listing.limit));
  return mcp::text_or_error(campaigns_of_all_accounts(meta, listing.limit));
}

}  // namespace spendwatch
