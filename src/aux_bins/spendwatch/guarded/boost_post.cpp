// The ids Meta returns are reported; there is no read-back.
#include "aux_bins/spendwatch/guarded/boost_post.h"

#include <string>
#include <vector>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/guarded/guarded_tool.h"
#include "aux_bins/spendwatch/guarded/paused_objects.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "base/text_or.h"

namespace spendwatch {

// The order of the steps decides which error the caller sees: with both page_id and countries
// invalid, the page_id error is the one returned. The budget goes through a local optional because
// the field in BoostInputs is a plain string, and the check turns "no budget" into an error before
// countries is looked at.
std::expected<BoostInputs, std::string> boost_post_inputs(const nlohmann::json& arguments) {
  BoostInputs in;
  std::optional<std::string> budget;
  InOrder steps;
  steps.take(in.account_id, validated_account_id, arguments)
      .take(in.page_id, required_identifier, arguments, "page_id")
      .take(in.post_id, required_identifier, arguments, "post_id")
      .take(in.name, required_campaign_name, arguments)
      .take(budget, optional_budget, arguments)
      // Blank, null or a JSON number is no budget, and here one is required.
      .check([&] { return budget.has_value(); }, mcp::missing_parameter("daily_budget_minor_units"))
      .take(in.countries, string_array, arguments, "countries");
  // The budget can still be empty here when a step failed, so value_or is used rather than a
  // dereference. The empty string then goes nowhere, since the result is the error and not `in`.
  in.daily_budget = budget.value_or("");
  return steps.result(std::move(in));
}

namespace {

// Both tools use this text, so what the user is asked to confirm is what the preview-only twin
// shows.
std::string format_boost_preview(const BoostInputs& in) {
  return field_preview("estructura de boost post",
                       {{"Cuenta", in.account_id},
                        {"Página", in.page_id},
                        {"Post", in.post_id},
                        {"Nombre", in.name},
                        {"Presupuesto diario (minor units)", in.daily_budget},
                        {"Países", join_list(in.countries)},
                        {"Estado forzado de campaña, ad set y ad", "PAUSED"}},
                       "meta_ads_boost_post");
}

// The "id" text of a create answer, else `missing`.
base::TextOr answer_id(const GraphResult& answer, const char* missing) {
  // A failed request keeps its own error; `missing` is used only when Meta answered but the answer
  // has no "id" held as a JSON string. A numeric id counts as missing too.
  if (!answer) return std::unexpected(answer.error());
  auto id = text_member(*answer, "id");
  if (!id) return std::unexpected(missing);
  return *id;
}

// Nothing new is written for the creative: it points at the existing post through the Page id and
// post id joined by an underscore, so page 12 and post 34 give "12_34".
base::TextOr create_ad_creative(MetaAdsApi& meta, const BoostInputs& in) {
  const std::string object_story_id = in.page_id + "_" + in.post_id;
  auto answer = post_to(meta, in.account_id, "adcreatives", {{"name", in.name}, {"object_story_id", object_story_id}});
  return answer_id(answer, "Meta no devolvió el id del creative");
}

// The daily budget goes in here because create_boost makes the campaign without one. The fields
// are filled by position, so their order must follow AdSetFields.
base::TextOr create_boost_ad_set(MetaAdsApi& meta, const BoostInputs& in, const std::string& campaign_id) {
  AdSetFields fields{in.name, campaign_id, in.daily_budget, "POST_ENGAGEMENT", in.countries, in.page_id};
  return answer_id(post_paused_ad_set(meta, in.account_id, fields), "Meta no devolvió el id del ad set");
}

// The id and the status come from the same create answer and travel together, because the report
// needs both and nothing asks Meta for the ad again.
struct CreatedAd {
  std::string id;
  std::string effective_status;
};

// The answer is dereferenced for the status only after answer_id succeeded, which proves that it
// holds a value. A missing status does not fail the ad: it is reported as "desconocido".
std::expected<CreatedAd, std::string> create_paused_ad(MetaAdsApi& meta, const BoostInputs& in,
                                                       const std::string& ad_set_id, const std::string& creative_id) {
  auto answer = post_paused_ad(meta, in.account_id, in.name, ad_set_id, creative_id);
  auto id = answer_id(answer, "Meta no devolvió el id del ad");
  if (!id) return std::unexpected(id.error());
  return CreatedAd{*id, text_member(*answer, "effective_status").value_or("desconocido")};
}

// Ids are used as Meta sends them: they only travel as encoded query values
// and inside JSON, never in a path.
base::TextOr create_boost(MetaAdsApi& meta, const BoostInputs& in) {
  // The ad set needs the campaign id, and the ad needs both the ad set id and the creative id, so
  // these calls cannot be reordered freely. The first failure ends the chain with that step's
  // error and no later object is requested; what was created before stays at Meta. The empty list
  // and nullopt mean no special categories and no campaign budget.
  auto campaign_id = create_paused_campaign(meta, in.account_id, in.name, "OUTCOME_ENGAGEMENT", {}, std::nullopt);
  if (!campaign_id) return std::unexpected(campaign_id.error());
  auto creative_id = create_ad_creative(meta, in);
  if (!creative_id) return std::unexpected(creative_id.error());
  auto ad_set_id = create_boost_ad_set(meta, in, *campaign_id);
  if (!ad_set_id) return std::unexpected(ad_set_id.error());
  auto ad = create_paused_ad(meta, in, *ad_set_id, *creative_id);
  if (!ad) return std::unexpected(ad.error());
  return join_lines({
      "✅ Boost nativo creado en pausa.",
      "Campaña: " + *campaign_id,
      "Ad set: " + *ad_set_id,
      "Creative: " + *creative_id,
      "Ad: " + ad->id,
      "Ad effective_status: " + ad->effective_status,
  });
}

}  // namespace

// The preview and the creation are handed over as two functions over the same BoostInputs, so a
// new input has to be handled in both to be shown as well as sent.
mcp::ToolResult meta_ads_boost_post(MetaAdsApi& meta, const mcp::Confirmable<BoostInputs>& call) {
  return guarded_tool(meta, call, format_boost_preview, create_boost);
}

// Takes no MetaAdsApi, so it has no means of creating anything.
mcp::ToolResult meta_ads_preview_boost_post(const BoostInputs& in) {
  return mcp::text_result(format_boost_preview(in));
}

}  // namespace spendwatch
