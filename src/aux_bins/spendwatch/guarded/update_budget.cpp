// Daily budget change: a preview, then, with confirmation, a guarded write of
// the one field "daily_budget" and a read-back of the campaign.
#include "aux_bins/spendwatch/guarded/update_budget.h"

#include <optional>
#include <string>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/guarded/guarded_tool.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "aux_bins/spendwatch/input/money.h"
#include "aux_bins/spendwatch/meta_ads_client.h"
#include "base/text_or.h"

namespace spendwatch {

// Reads the fields in a fixed order, which decides the error the caller sees: with both a bad
// campaign_id and a bad budget, the answer is about campaign_id.
std::expected<BudgetUpdate, std::string> update_budget_inputs(const nlohmann::json& arguments) {
  BudgetUpdate update;
  InOrder steps;
  steps.take(update.campaign_id, required_identifier, arguments, "campaign_id")
      .take(update.new_budget, budget_argument, arguments, "daily_budget_minor_units");
  // A present key (null included) must hold a valid budget.
  if (has_argument(arguments, "expected_daily_budget_minor_units")) {
    steps.take(update.expected_budget, budget_argument, arguments, "expected_daily_budget_minor_units");
  }
  return steps.result(std::move(update));
}

namespace {

// Shared by the preview-only tool and the unconfirmed step of meta_ads_update_budget, so both show
// the same text. The expected budget is the caller's own figure, not one read from Meta.
std::string format_budget_preview(const BudgetUpdate& update) {
  return field_preview("actualizar presupuesto diario de campaña",
                       {{"Campaña", update.campaign_id},
                        {"Nuevo presupuesto", update.new_budget + " minor units"},
                        {"Presupuesto actual esperado",
                         update.expected_budget.value_or("no especificado; se verificará antes de escribir")}},
                       "meta_ads_update_budget");
}

GraphResult read_campaign_budget(MetaAdsApi& meta, const std::string& campaign_id) {
  return read_object(meta, campaign_id, campaign_fields::kBudget);
}

// Reads, compares, writes and reads again; each step returns early on failure. Errors before the
// POST mean that this call changed nothing, while errors after it leave open whether the budget
// changed.
base::TextOr apply_budget_update(MetaAdsApi& meta, const BudgetUpdate& update) {
  auto before = read_campaign_budget(meta, update.campaign_id);
  if (!before) return std::unexpected(before.error());
  auto current = normalized_budget_value(member_or_null(*before, "daily_budget"));
  // Without a readable live budget there is nothing to compare with, so the write does not start.
  if (!current) return std::unexpected("Meta no devolvió el presupuesto actual; se abortó el cambio");
  // Both sides are normalised, so comparing text compares amounts. With "5000" expected and "7000"
  // live the change is aborted; with no expected budget this check is skipped.
  if (update.expected_budget && *update.expected_budget != *current) {
    return std::unexpected("El presupuesto actual cambió (Meta: " + *current + ", preview: " + *update.expected_budget +
                           "); se abortó el cambio.");
  }
  // Stands after the expected-budget check, so a stale expectation is reported even when the live
  // budget already equals the new one: expected "5000", live and new "7000" ends in the error
  // above. Equal budgets count as success without a POST.
  if (*current == update.new_budget) {
    return "Sin cambios: la campaña " + update.campaign_id + " ya tiene presupuesto diario " + update.new_budget +
           " minor units.";
  }

  // Only the daily budget is sent; nothing else of the campaign is touched.
  auto written = post_to(meta, update.campaign_id, {{"daily_budget", update.new_budget}});
  if (!written) return std::unexpected(written.error());

  auto after = read_campaign_budget(meta, update.campaign_id);
  if (!after) return std::unexpected(after.error());
  auto verified = normalized_budget_value(member_or_null(*after, "daily_budget"));
  if (!verified) return std::unexpected("Meta no devolvió el presupuesto actualizado para verificarlo");
  // Success is claimed only when the second read shows the requested amount; Meta's answer to the
  // POST alone does not count.
  if (*verified != update.new_budget) {
    return std::unexpected("Meta respondió, pero la verificación no confirmó el presupuesto " + update.new_budget +
                           " (actual: " + *verified + ").");
  }
  // Prefers the name from the latest read, then the one read before the write, then the id, so a
  // missing name does not fail a verified change.
  std::string name = text_member(*after, "name").value_or(text_member(*before, "name").value_or(update.campaign_id));
  return join_lines({
      "✅ Presupuesto actualizado y verificado",
      "Campaña: " + name + " (" + update.campaign_id + ")",
      "Presupuesto diario: " + update.new_budget + " minor units",
      "Estado: " + campaign_status(*after),
  });
}

}  // namespace

mcp::ToolResult meta_ads_preview_budget_update(const BudgetUpdate& update) {
  return mcp::text_result(format_budget_preview(update));
}

mcp::ToolResult meta_ads_update_budget(MetaAdsApi& meta, const mcp::Confirmable<BudgetUpdate>& call) {
  return guarded_tool(meta, call, format_budget_preview, apply_budget_update);
}

}  // namespace spendwatch
