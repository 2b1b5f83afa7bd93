/*
 * Creates a single paused campaign from checked inputs and confirms the pause by reading the
 * campaign back from Meta. The inputs are read in a fixed order, then one formatter serves both
 * the preview and the guarded creation. Creation has two phases: before Meta returns an id, an
 * error is passed on as it is; after that, the error text also says that the campaign exists.
 * Success is reported only when the read-back shows PAUSED.
 */
#include "aux_bins/spendwatch/guarded/create_draft.h"

#include <string>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/guarded/guarded_tool.h"
#include "aux_bins/spendwatch/guarded/paused_objects.h"
#include "aux_bins/spendwatch/identifiers.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "base/text_or.h"

namespace spendwatch {
namespace {

// The two inputs that may be empty get a wording of their own, so the user sees that no budget or
// no category was given rather than a blank row.
std::string format_draft_preview(const DraftInputs& draft) {
  return field_preview("borrador de Meta Ads",
                       {{"Cuenta", draft.account_id},
                        {"Nombre", draft.campaign_name},
                        {"Objetivo", draft.objective},
                        {"Presupuesto diario (minor units)", draft.daily_budget.value_or("sin presupuesto diario")},
                        {"Categorías especiales", join_list(draft.special_ad_categories, "ninguna")},
                        {"Estado forzado", "PAUSED"}},
                       "meta_ads_create_draft");
}

base::TextOr create_draft(MetaAdsApi& meta, const DraftInputs& draft) {
  auto campaign_id = create_paused_campaign(meta, draft.account_id, draft.campaign_name, draft.objective,
                                            draft.special_ad_categories, draft.daily_budget);
  if (!campaign_id) return std::unexpected(campaign_id.error());

  // From here on the campaign exists, so every error has to say so. A bare read error would look
  // as if nothing had been made, and a retry would add a second campaign.
  const std::string unverified = "el borrador se creó, pero no pude verificarlo: ";
  // The id goes into the read-back path: one that is not a plain identifier
  // could point the read at another endpoint, so it is not read back.
  if (!is_identifier(*campaign_id)) return std::unexpected(unverified + "Meta devolvió un id de campaña inválido");
  auto campaign = read_object(meta, *campaign_id, campaign_fields::kDraft);
  if (!campaign) return std::unexpected(unverified + campaign.error());

  const std::string status = text_member(*campaign, "status").value_or("?");
  const std::string effective = text_member(*campaign, "effective_status").value_or("?");
  // One of the two fields saying PAUSED is enough: PAUSED with "?" passes, ACTIVE with "?" fails.
  // A missing field becomes "?", so an answer without either status never counts as confirmed.
  if (status != "PAUSED" && effective != "PAUSED") {
    return std::unexpected("Meta creó " + *campaign_id + ", pero la verificación no confirmó PAUSED (status=" + status +
                           ", effective_status=" + effective + "); no se activó desde Halvora.");
  }
  // Name and objective are shown as Meta stored them; the requested values fill in only when the
  // read-back lacks them.
  return join_lines({
      "✅ Borrador creado y verificado en pausa.",
      "Campaña: " + *campaign_id,
      "Nombre: " + text_member(*campaign, "name").value_or(draft.campaign_name),
      "Objetivo: " + text_member(*campaign, "objective").value_or(draft.objective),
      "status: " + status,
      "effective_status: " + effective,
  });
}

}  // namespace

// The budget is taken straight into an optional field with no presence check after it, so a draft
// without a budget is valid.
std::expected<DraftInputs, std::string> create_draft_inputs(const nlohmann::json& arguments) {
  DraftInputs in;
  InOrder steps;
  steps.take(in.account_id, validated_account_id, arguments)
      .take(in.campaign_name, required_campaign_name, arguments)
      .take(in.objective, draft_objective, arguments)
      .take(in.daily_budget, optional_budget, arguments)
      .take(in.special_ad_categories, special_ad_categories, arguments);
  return steps.result(std::move(in));
}

mcp::ToolResult meta_ads_preview_draft(const DraftInputs& in) { return mcp::text_result(format_draft_preview(in)); }

// create_draft is the only function here that gets the MetaAdsApi, and it is reached only through
// guarded_tool.
mcp::ToolResult meta_ads_create_draft(MetaAdsApi& meta, const mcp::Confirmable<DraftInputs>& call) {
  return guarded_tool(meta, call, format_draft_preview, create_draft);
}

}  // namespace spendwatch
