// Boosted post: an existing Page post promoted through a PAUSED campaign, a
// creative that points at the post, a PAUSED ad set and a PAUSED ad. The ids
// Meta returns are reported; there is no read-back.
#include <string>
#include <vector>

#include "aux_bins/spendwatch/arguments.h"
#include "aux_bins/spendwatch/guarded_writes.h"
#include "aux_bins/spendwatch/tools.h"
#include "mcp/tool_result.h"

namespace spendwatch {
namespace {

// Preview and creation both read this struct, so the same arguments show and create the same
// values.
struct BoostInputs {
  std::string account_id;  // "act_" form
  std::string page_id;
  std::string post_id;
  std::string name;  // base name of every object created
  std::string daily_budget;
  std::vector<std::string> countries;
};

// Readers run in a fixed order and the first failure wins: if page_id and countries are both
// wrong, only page_id is reported. No request is made here, so bad input is turned away before
// anything is created.
std::expected<BoostInputs, std::string> boost_inputs(const nlohmann::json& arguments) {
  BoostInputs in;
  auto account = validated_account_id(arguments);
  if (!account) return std::unexpected(account.error());
  in.account_id = *account;
  auto page = required_identifier(arguments, "page_id");
  if (!page) return std::unexpected(page.error());
  in.page_id = *page;
  auto post = required_identifier(arguments, "post_id");
  if (!post) return std::unexpected(post.error());
  in.post_id = *post;
  auto name = required_campaign_name(arguments);
  if (!name) return std::unexpected(name.error());
  in.name = *name;
  auto budget = optional_budget(arguments);
  if (!budget) return std::unexpected(budget.error());
  // optional_budget reports an absent budget as an empty optional, not as an error, so the
  // requirement is enforced here. The JSON number 500 also counts as absent, while the text "500"
  // is read.
  if (!*budget) return std::unexpected("falta el parámetro requerido: daily_budget_minor_units");
  in.daily_budget = **budget;
  auto countries = string_array(arguments, "countries");
  if (!countries) return std::unexpected(countries.error());
  in.countries = *countries;
  return in;
}

// Only formats text. The footer names meta_ads_boost_post even when the preview tool asked,
// because that is the tool to call for the real creation.
std::string format_boost_preview(const BoostInputs& in) {
  return join_lines({
             "PREVIEW (sin cambios) — estructura de boost post",
             "· Cuenta: " + in.account_id,
             "· Página: " + in.page_id,
             "· Post: " + in.post_id,
             "· Nombre: " + in.name,
             "· Presupuesto diario (minor units): " + in.daily_budget,
             "· Países: " + join_list(in.countries),
             "· Estado forzado de campaña, ad set y ad: PAUSED",
         }) +
         preview_footer(resend_instruction("meta_ads_boost_post"));
}

// The "id" text of a create answer, else `missing`.
std::expected<std::string, std::string> answer_id(const GraphResult& answer, const char* missing) {
  // A failed request keeps its own error text; `missing` is used only when the request succeeded
  // but its answer has no text "id".
  if (!answer) return std::unexpected(answer.error());
  auto id = text_member(*answer, "id");
  if (!id) return std::unexpected(missing);
  return *id;
}

std::expected<std::string, std::string> create_ad_creative(HttpMetaAds& meta, const BoostInputs& in) {
  // Page "12" and post "34" give "12_34", so post_id has to come without the Page prefix. The
  // creative only refers to the existing post and carries no text or image of its own.
  const std::string object_story_id = in.page_id + "_" + in.post_id;
  auto answer = meta.request("POST", "/" + in.account_id + "/adcreatives",
                             {{"name", in.name}, {"object_story_id", object_story_id}});
  return answer_id(answer, "Meta no devolvió el id del creative");
}

std::expected<std::string, std::string> create_boost_ad_set(HttpMetaAds& meta, const BoostInputs& in,
                                                            const std::string& campaign_id) {
  // The fields are filled by position and several neighbours are strings, so swapping two of them
  // would still compile.
  AdSetFields fields{in.name, campaign_id, in.daily_budget, "POST_ENGAGEMENT", in.countries, in.page_id};
  return answer_id(post_paused_ad_set(meta, in.account_id, fields), "Meta no devolvió el id del ad set");
}

struct CreatedAd {
  std::string id;
  std::string effective_status;
};

std::expected<CreatedAd, std::string> create_paused_ad(HttpMetaAds& meta, const BoostInputs& in,
                                                       const std::string& ad_set_id, const std::string& creative_id) {
  auto answer = post_paused_ad(meta, in.account_id, in.name, ad_set_id, creative_id);
  auto id = answer_id(answer, "Meta no devolvió el id del ad");
  // This check also covers `answer`: answer_id succeeds only if the request did, so `answer` may
  // be dereferenced below.
  if (!id) return std::unexpected(id.error());
  // The id is required, but the status is only reported, so its absence does not turn a created ad
  // into an error.
  return CreatedAd{*id, text_member(*answer, "effective_status").value_or("desconocido")};
}

// Ids are used as Meta sends them: they only travel as encoded query values
// and inside JSON, never in a path.
WriteOutcome create_boost(HttpMetaAds& meta, const BoostInputs& in) {
  // The order follows the ids: the ad set needs the campaign, and the ad needs both the ad set and
  // the creative. A failure returns at once and sends no later request, but the steps already done
  // are not undone here. The daily budget is not passed in this call; it goes into the ad set.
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

// The client is unused; the parameter keeps the same signature as meta_ads_boost_post.
nlohmann::json meta_ads_preview_boost_post(HttpMetaAds& /*meta*/, const nlohmann::json& arguments) {
  auto inputs = boost_inputs(arguments);
  if (!inputs) return mcp::text_error(inputs.error());
  return mcp::text_result(format_boost_preview(*inputs));
}

nlohmann::json meta_ads_boost_post(HttpMetaAds& meta, const nlohmann::json& arguments) {
  auto inputs = boost_inputs(arguments);
  if (!inputs) return mcp::text_error(inputs.error());
  // Inputs are checked before the confirmation, so wrong arguments give an error even in an
  // unconfirmed call. Without confirm=true the answer is the same text as the preview tool's, and
  // create_boost is never reached.
  if (!confirmation_flag(arguments)) return mcp::text_result(format_boost_preview(*inputs));
  return write_result(create_boost(meta, *inputs));
}

}  // namespace spendwatch
