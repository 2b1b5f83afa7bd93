/*
 * Turns raw tool arguments into the two input structs of the draft tools without contacting Meta.
 * Each function runs its readers in a fixed order and returns the first error text, so a caller
 * gets either a filled struct or one message. Some structure fields rest on earlier ones: the ad
 * set, creative and ad names fall back to the campaign name, and the optimization goal is read
 * with the objective at hand.
 */
#include "aux_bins/spendwatch/drafts.h"

#include "aux_bins/spendwatch/arguments.h"
#include "aux_bins/spendwatch/objectives.h"
#include "aux_bins/spendwatch/text_checks.h"

namespace spendwatch {

std::expected<DraftInputs, std::string> draft_inputs(const nlohmann::json& arguments) {
  DraftInputs inputs;
  auto account = validated_account_id(arguments);
  if (!account) return std::unexpected(account.error());
  inputs.account_id = *account;
  auto name = required_campaign_name(arguments);
  if (!name) return std::unexpected(name.error());
  inputs.campaign_name = *name;
  auto objective = draft_objective(arguments);
  if (!objective) return std::unexpected(objective.error());
  inputs.objective = *objective;
  auto budget = optional_budget(arguments);
  if (!budget) return std::unexpected(budget.error());
  // Still an optional: a draft without a budget is accepted here, whereas structure_draft_inputs
  // requires one.
  inputs.daily_budget = *budget;
  auto categories = special_ad_categories(arguments);
  if (!categories) return std::unexpected(categories.error());
  inputs.special_ad_categories = *categories;
  return inputs;
}

std::expected<StructureDraftInputs, std::string> structure_draft_inputs(const nlohmann::json& arguments) {
  StructureDraftInputs in;
  // Each step stores its value or ends with its error text, in this order.
#define SPENDWATCH_TAKE(target, expression)                \
  do {                                                     \
    auto taken = (expression);                             \
    if (!taken) return std::unexpected(taken.error());     \
    (target) = std::move(*taken);                          \
  } while (false)
  // Each of these steps may return from the function, so a later step can rely on the fields
  // stored before it.
  SPENDWATCH_TAKE(in.account_id, validated_account_id(arguments));
  SPENDWATCH_TAKE(in.page_id, required_identifier(arguments, "page_id"));
  SPENDWATCH_TAKE(in.campaign_name, required_campaign_name(arguments));
  // The reader yields an optional but the field is a plain string, hence the local. With campaign
  // "Spring" and no ad_set_name, the ad set is named "Spring" too.
  std::optional<std::string> ad_set_name;
  SPENDWATCH_TAKE(ad_set_name, limited_text(arguments, "ad_set_name", 200));
  in.ad_set_name = ad_set_name.value_or(in.campaign_name);
  SPENDWATCH_TAKE(in.creative_name, named_structure_field(arguments, "creative_name", in.campaign_name));
  SPENDWATCH_TAKE(in.ad_name, named_structure_field(arguments, "ad_name", in.campaign_name));
  SPENDWATCH_TAKE(in.objective, structure_objective(arguments));
  // Must stay after the objective, which it takes as input.
  SPENDWATCH_TAKE(in.optimization_goal, structure_optimization_goal(arguments, in.objective));
  SPENDWATCH_TAKE(in.daily_budget, budget_argument(arguments, "daily_budget_minor_units"));
  SPENDWATCH_TAKE(in.countries, string_array(arguments, "countries"));
  SPENDWATCH_TAKE(in.destination_url, required_limited_text(arguments, "destination_url", 2000));
  if (!valid_http_url(in.destination_url)) {
    return std::unexpected("destination_url debe ser una URL HTTP(S) absoluta sin espacios");
  }
  SPENDWATCH_TAKE(in.message, required_limited_text(arguments, "message", 5000));
  SPENDWATCH_TAKE(in.headline, limited_text(arguments, "headline", 255));
  SPENDWATCH_TAKE(in.description, limited_text(arguments, "description", 255));
  SPENDWATCH_TAKE(in.image_url, limited_text(arguments, "image_url", 2000));
  // An absent image skips the URL check; a present one must pass the same test as destination_url.
  if (in.image_url && !valid_http_url(*in.image_url)) {
    return std::unexpected("image_url debe ser una URL HTTP(S) absoluta sin espacios");
  }
  SPENDWATCH_TAKE(in.call_to_action, structure_call_to_action(arguments));
  SPENDWATCH_TAKE(in.special_ad_categories, special_ad_categories(arguments));
#undef SPENDWATCH_TAKE
  return in;
}

}  // namespace spendwatch
