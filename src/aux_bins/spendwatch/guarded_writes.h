#pragma once
// Shared pieces of the guarded write tools: the confirmation rule, preview
// footers, reading Meta's answers, and the create calls that several tools use.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/meta_ads_client.h"
#include "aux_bins/spendwatch/numbers.h"  // text_member

namespace spendwatch {

// The final text of a confirmed write, or the error text that ended it.
using WriteOutcome = std::expected<std::string, std::string>;

// text_result for a value, text_error for an error text.
nlohmann::json write_result(const WriteOutcome& outcome);

// Lines joined by "\n" (no trailing line break).
std::string join_lines(const std::vector<std::string>& lines);
// Items joined by ", "; `empty_text` when there are none.
std::string join_list(const std::vector<std::string>& items, std::string_view empty_text = "");

// The closing lines of every preview: an empty line, the two flags, then
// `instruction`.
std::string preview_footer(std::string_view instruction);
// "Nada se envió a Meta. … llamá {tool} otra vez con estos mismos campos y confirm=true."
std::string resend_instruction(std::string_view applying_tool);

// The member `key` of a Graph answer, or null when absent or not an object.
const nlohmann::json& member_or_null(const nlohmann::json& answer, std::string_view key);

// POST /{account}/campaigns with name, objective, status PAUSED, the
// categories as a compact JSON array and, only when given, daily_budget.
// Returns Meta's "id" text unchanged (its characters are not checked here),
// else "Meta no devolvió el id de la campaña creada".
std::expected<std::string, std::string> create_paused_campaign(HttpMetaAds& meta, const std::string& account_id,
                                                               const std::string& name, const std::string& objective,
                                                               const std::vector<std::string>& categories,
                                                               const std::optional<std::string>& daily_budget);

// The paused ad set of a structure draft or a boosted post.
struct AdSetFields {
  std::string name;
  std::string campaign_id;
  std::string daily_budget;  // budget amount text
  std::string optimization_goal;
  std::vector<std::string> countries;
  std::string page_id;
};
// POST /{account}/adsets with its nine parameters in their fixed order.
GraphResult post_paused_ad_set(HttpMetaAds& meta, const std::string& account_id, const AdSetFields& fields);
// POST /{account}/ads: name, adset_id, creative {"creative_id": …}, status PAUSED.
GraphResult post_paused_ad(HttpMetaAds& meta, const std::string& account_id, const std::string& name,
                           const std::string& ad_set_id, const std::string& creative_id);

// Feed and stream placements on Facebook and Instagram in the given countries.
nlohmann::json targeting_json(const std::vector<std::string>& countries);

}  // namespace spendwatch
