// The tool catalogue: every text a client sees in the tool list, in listing
// order, beside the reader and the handler each name runs.
#include "aux_bins/spendwatch/tools.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "aux_bins/spendwatch/guarded/boost_post.h"
#include "aux_bins/spendwatch/guarded/create_draft.h"
#include "aux_bins/spendwatch/guarded/create_structure_draft.h"
#include "aux_bins/spendwatch/guarded/pause_campaign.h"
#include "aux_bins/spendwatch/guarded/update_budget.h"
#include "aux_bins/spendwatch/input/choices.h"
#include "aux_bins/spendwatch/reports/anomalies.h"
#include "aux_bins/spendwatch/reports/compare_periods.h"
#include "aux_bins/spendwatch/reports/insights.h"
#include "aux_bins/spendwatch/reports/insights_advanced.h"
#include "aux_bins/spendwatch/reports/list_accounts.h"
#include "aux_bins/spendwatch/reports/list_campaigns.h"
#include "aux_bins/spendwatch/reports/list_pages.h"
#include "aux_bins/spendwatch/reports/pacing.h"
#include "aux_bins/spendwatch/reports/roas_with_sales.h"
#include "mcp/arguments.h"
#include "mcp/tool_row.h"

namespace spendwatch {
namespace {

using mcp::boolean;
using mcp::integer;
using mcp::number;
using mcp::object;
using mcp::one_of;
using mcp::Property;
using mcp::Schema;
using mcp::string_list;
using mcp::text;

// The schema of an applying tool: its preview's schema plus "confirm".
Schema with_confirm_property(Schema schema, const char* description) {
  // Each applying row calls its schema builder again and passes the fresh result here by value, so
  // the preview row built from the same function keeps a schema without "confirm". The tool texts
  // tell clients to call first without "confirm" to get a preview, so the property has to stay
  // optional.
  return mcp::with_property(std::move(schema), {"confirm", boolean(description)});
}

// Shared property texts.
constexpr const char* kCampaignFromList = "Campaign id from meta_ads_list_campaigns";
// Shared by the insights, advanced insights and both ROAS rows. The range and the default reach
// the client only as words, since no minimum or maximum is set on the "days" property in this
// table; keep the text in step with what those rows' readers accept.
constexpr const char* kDaysBack30 = "How many days back to look (1-90, default 30)";
// Shared by pacing and anomalies, whose property is "anomaly_threshold_percent". The value is a
// percentage of the average, not an amount of money: with a prior daily average of 100, a
// deviation of 50 is a day at 150 or at 50.
constexpr const char* kThreshold = "Deviation from prior daily average that counts as an anomaly (10-1000, default 50)";
// Used by the campaign draft, the structure draft and the boost preview. The applying boost row
// has its own wording, because it also points the client to meta_ads_list_accounts.
constexpr const char* kAccountWithOrWithoutPrefix = "Ad account id, with or without act_ prefix";
// The property is a plain list of strings, not a one_of choice, so this sentence is the only place
// where the schema names the three values to the client.
constexpr const char* kCategories = "Optional categories: EMPLOYMENT, HOUSING or CREDIT";

// Base of every report on one campaign over a span of days: "campaign_id" and "days" come first,
// then whatever the row adds in `more`. `required` replaces the default list instead of extending
// it, so a row with a mandatory property of its own must name "campaign_id" again. The sales ROAS
// row does so with {"campaign_id", "sales_attribution"}, which leaves "days" optional there as in
// the other rows.
Schema campaign_days_schema(const char* days_description, std::initializer_list<Property> more = {},
                            std::vector<std::string> required = {"campaign_id"}) {
  // The text for "days" is a parameter because the default differs by report: 30 for most rows, 7
  // for pacing and 14 for anomalies. For the period comparison the number is the length of each of
  // the two periods.
  std::vector<Property> properties = {{"campaign_id", text(kCampaignFromList)}, {"days", number(days_description)}};
  // The elements of an initializer_list are const, so they are copied here, not moved. They live
  // only until the caller's full expression ends, which is why they go into a vector of our own.
  // An empty `more` adds nothing.
  properties.insert(properties.end(), more.begin(), more.end());
  return object(std::move(properties), std::move(required));
}

// The nested object that the sales ROAS row takes as its "sales_attribution" property. It states
// its own campaign and its own period dates beside the outer "campaign_id" and "days", because the
// payload has to say by itself which campaign and which dates its revenue belongs to.
Schema sales_attribution_schema() {
  // Built ahead of the property list because it needs a limit that integer() is not given: zero
  // orders is within the schema, -1 is not.
  Schema orders = integer();
  orders.minimum = 0;
  // Every property but "orders" is required, so a payload with revenue alone and no order count
  // still fits the schema. "revenue" is in whole currency units, unlike the budget properties of
  // the writing tools, which are in minor units: fifty dollars is 50 here and 5000 there.
  Schema p = object({{"source", text("Stable source label, e.g. crm or shopify")},
                     {"campaign_id", text()},
                     {"period_start", text("Exact YYYY-MM-DD period start")},
                     {"period_end", text("Exact YYYY-MM-DD period end")},
                     {"currency", text("ISO 4217 currency code")},
                     {"revenue", number("Canonical revenue in currency units")},
                     {"orders", orders}},
                    {"source", "campaign_id", "period_start", "period_end", "currency", "revenue"});
  // Set after the call because object() takes only the properties and the required names here.
  // This text describes the payload as a whole; the texts inside describe its members.
  p.description = "Canonical sales/CRM adapter payload for the exact requested period";
  return p;
}

// One builder for both the budget preview and the update, which wraps it in with_confirm_property.
// Both rows also read their arguments with update_budget_inputs. The preview asks the client to
// repeat the exact same fields when applying, so a property added here reaches both tools at once,
// and the shared reader has to know it too.
Schema budget_schema() {
  // Both amounts are text properties, not numbers, and count minor units: for a currency with two
  // decimals, "5000" means 50.00. The expected budget is left out of the required names, so a
  // client that does not know the current value can still ask for the change, without that guard.
  return object({{"campaign_id", text("Existing campaign id")},
                 {"daily_budget_minor_units", text("New daily budget in Meta account-currency minor units")},
                 {"expected_daily_budget_minor_units",
                  text("Optional current budget guard; update aborts if the live value differs")}},
                {"campaign_id", "daily_budget_minor_units"});
}

// Shared by the campaign draft's preview and its applying row, which both read with
// create_draft_inputs. This draft is the campaign alone; structure_schema covers the one with an
// ad set, a creative and an ad.
Schema draft_schema() {
  // Only the account and the name are required. The budget is optional here, while
  // structure_schema and boost_required() demand it. The default objective is told to the client
  // in the text alone, so a changed default has to be changed in the words as well.
  return object({{"account_id", text(kAccountWithOrWithoutPrefix)},
                 {"campaign_name", text("Campaign name")},
                 {"objective", text("Meta outcome objective (default OUTCOME_TRAFFIC)")},
                 {"daily_budget_minor_units", text("Optional daily budget in account currency minor units")},
                 {"special_ad_categories", string_list(kCategories)}},
                {"account_id", "campaign_name"});
}

// Shared by the full draft's preview and its applying row, which both read with
// create_structure_draft_inputs. The properties of all four objects lie flat in one object, so
// names such as "message" or "headline" belong to the creative without any nesting to show it.
Schema structure_schema() {
  // Objective, optimization goal and call to action take their permitted values from named tables,
  // so a new value goes into the table and not into this text. In draft_schema the objective is
  // free text instead. The three optional names fall back to the campaign name, which is why
  // "campaign_name" is the only name required.
  return object({{"account_id", text(kAccountWithOrWithoutPrefix)},
                 {"page_id", text("Facebook Page id used by the promoted object and creative")},
                 {"campaign_name", text("Campaign name")},
                 {"ad_set_name", text("Optional ad set name; defaults to campaign name")},
                 {"creative_name", text("Optional creative name; defaults to campaign name")},
                 {"ad_name", text("Optional ad name; defaults to campaign name")},
                 {"objective", one_of("Supported draft objective (default OUTCOME_TRAFFIC)", kStructureObjectives)},
                 {"optimization_goal", one_of("Ad set optimization goal; defaults from objective", kOptimizationGoals)},
                 {"daily_budget_minor_units", text("Daily budget in Meta account-currency minor units")},
                 {"countries", string_list("ISO country codes for targeting, for example [\"CO\"]")},
                 {"destination_url", text("HTTPS or HTTP destination URL for the link creative")},
                 {"message", text("Primary text for the creative")},
                 {"headline", text("Optional link headline")},
                 {"description", text("Optional link description")},
                 {"image_url", text("Optional absolute image URL that Meta can fetch")},
                 {"call_to_action", one_of("Optional CTA button", kCallsToAction)},
                 {"special_ad_categories", string_list(kCategories)}},
                {"account_id", "page_id", "campaign_name", "daily_budget_minor_units", "countries", "destination_url",
                 "message"});
}

// Shared by pause and resume, which also read with the same status_change_inputs and differ in
// their texts and handlers. Neither has a separate preview tool, so "confirm" is written straight
// into the schema instead of being added by with_confirm_property.
Schema status_schema(const char* confirm_description) {
  // "confirm" is not among the required names: the first of the two steps is a call with the
  // campaign id alone, which is to give the preview.
  return object({{"campaign_id", text(kCampaignFromList)}, {"confirm", boolean(confirm_description)}}, {"campaign_id"});
}

// The same in the boost and its preview.
std::vector<std::string> boost_required() {
  // "confirm" must not be added here: the preview's schema has no such property, and the first
  // call of the applying tool is made without it.
  return {"account_id", "page_id", "post_id", "campaign_name", "daily_budget_minor_units", "countries"};
}

// spendwatch's rows: arguments that are not an object count as an object
// without members, for every tool.
template <typename Read, typename Handle>
mcp::Tool ads_row(std::string name, std::string description, Schema schema, MetaAdsApi& meta, Read read,
                  Handle handle) {
  // Wrapping the reader here, and not at each row, is what makes the rule hold for the whole
  // table. `read` is a template parameter because rows pass either a plain reader or one wrapped
  // by with_confirm.
  return mcp::row(std::move(name), std::move(description), std::move(schema), meta, mcp::object_arguments(read),
                  handle);
}

// A preview-only tool's row: its handler gets the inputs and no Graph client.
template <typename Read, typename Handle>
mcp::Tool preview_row(std::string name, std::string description, Schema schema, Read read, Handle handle) {
  // Leaving out `meta` is the point: the preview texts promise that Meta is never called, and this
  // table hands their handlers no client to call it with. Use ads_row only for a tool that needs
  // one.
  return mcp::row(std::move(name), std::move(description), std::move(schema), mcp::object_arguments(read), handle);
}

}  // namespace

// Builds the whole table from scratch on each call. The rows are bound to the caller's client,
// which has to stay alive while they are in use. For a tool that applies a change, three things go
// together: a schema with "confirm", a reader wrapped in with_confirm, and a handler for both
// steps. Its preview-only twin takes the same reader unwrapped.
std::vector<mcp::Tool> tools(MetaAdsApi& meta) {
  using mcp::with_confirm;
  // The order of the rows is the order clients see. Descriptions name other tools, so renaming one
  // means searching these texts too. The two boost rows spell out their properties separately
  // because the wording differs; a field added to one belongs in the other, and in
  // boost_required() if it is mandatory.
  return {
      ads_row("meta_ads_list_accounts",
              "List the Meta (Facebook/Instagram) ad accounts the connected user manages, with their "
              "status, currency and lifetime spend. Start here to find the account id for "
              "meta_ads_list_campaigns or meta_ads_boost_post.",
              object({}), meta, mcp::no_inputs, meta_ads_list_accounts),
      ads_row("meta_ads_list_pages",
              "List the Facebook Pages available to the connected user, including Page ids and linked "
              "Instagram usernames when present. It never returns Page access tokens.",
              object({}), meta, mcp::no_inputs, meta_ads_list_pages),
      ads_row("meta_ads_list_campaigns",
              "List Meta ad campaigns (active or paused) and their budgets. Pass an account id from "
              "meta_ads_list_accounts to scope to one account, or omit it to list campaigns across every ad account "
              "the user manages.",
              object({{"account_id", text("Ad account id from meta_ads_list_accounts, e.g. act_123456789. Omit "
                                          "to search all accounts.")},
                      {"limit", number("Max campaigns to return (1-50, default 25)")}}),
              meta, list_campaigns_inputs, meta_ads_list_campaigns),
      ads_row("meta_ads_insights",
              "Get the basic performance metrics (spend, impressions, clicks, CTR) for one campaign over "
              "the last N days. Use meta_ads_insights_advanced for reach, frequency, conversions and ROAS.",
              campaign_days_schema(kDaysBack30), meta, report_period_inputs, meta_ads_insights),
      ads_row(
          "meta_ads_insights_advanced",
          "Get advanced Meta Ads reporting for one campaign: reach, frequency, CPC/CPM, conversions, action values "
          "and purchase ROAS. Supports campaign, ad set or ad level and one optional breakdown. Read-only; it never "
          "changes ads or spends money.",
          campaign_days_schema(kDaysBack30, {{"level", one_of("Reporting level (default campaign)", kLevels)},
                                             {"breakdown", one_of("Optional Meta breakdown", kBreakdowns)},
                                             {"time_increment",
                                              one_of("Use 1 for daily rows, all for one aggregate row (sent to Meta as "
                                                     "all_days; default all)",
                                                     kTimeIncrements)}}),
          meta, insights_advanced_inputs, meta_ads_insights_advanced),
      ads_row("meta_ads_roas",
              "Read purchase value and purchase ROAS for one campaign. If Meta does not return attributed "
              "purchase value, report ROAS as unavailable instead of guessing. Read-only.",
              campaign_days_schema(kDaysBack30), meta, report_period_inputs, meta_ads_roas),
      ads_row("meta_ads_roas_with_sales",
              "Calculate a canonical sales/CRM ROAS for one campaign through an explicit attribution adapter "
              "payload. The payload must identify its source, campaign, exact period, currency and revenue; "
              "it is never silently added to Meta-attributed revenue.",
              campaign_days_schema(kDaysBack30, {{"sales_attribution", sales_attribution_schema()}},
                                   {"campaign_id", "sales_attribution"}),
              meta, roas_with_sales_inputs, meta_ads_roas_with_sales),
      ads_row("meta_ads_compare_periods",
              "Compare the selected campaign's current period with the immediately preceding period of equal "
              "length. Read-only; missing metrics remain unavailable and percentage deltas are not "
              "fabricated when the baseline is zero.",
              campaign_days_schema("Length of each period (1-90, default 30)"), meta, report_period_inputs,
              meta_ads_compare_periods),
      ads_row("meta_ads_pacing",
              "Compare actual spend with the campaign's configured daily budget over a period and flag "
              "delivery anomalies. It reads the account currency before converting Meta's minor-unit budget; "
              "it never changes a campaign.",
              campaign_days_schema("How many days back to inspect (1-90, default 7)",
                                   {{"anomaly_threshold_percent", number(kThreshold)}}),
              meta, pacing_inputs, meta_ads_pacing),
      ads_row("meta_ads_anomalies",
              "Find explainable daily delivery anomalies for a campaign: spend spikes/drops against the "
              "preceding daily average and zero delivery while active. Read-only; it does not infer causes.",
              campaign_days_schema("How many days back to inspect (1-90, default 14)",
                                   {{"anomaly_threshold_percent", number(kThreshold)}}),
              meta, anomalies_inputs, meta_ads_anomalies),
      preview_row("meta_ads_preview_budget_update",
                  "Render a no-side-effect preview for changing an existing campaign's daily budget. It never "
                  "calls Meta; call meta_ads_update_budget with the exact same fields and confirm=true only after "
                  "explicit human approval.",
                  budget_schema(), update_budget_inputs, meta_ads_preview_budget_update),
      ads_row("meta_ads_update_budget",
              "Change an existing Meta campaign's daily budget only after explicit confirmation. Without "
              "confirm=true it returns a side-effect-free preview; with confirmation it verifies the current "
              "budget, updates only daily_budget, and reloads the campaign to verify the result.",
              with_confirm_property(budget_schema(), "Must be true to apply the budget change"), meta,
              with_confirm(update_budget_inputs), meta_ads_update_budget),
      preview_row("meta_ads_preview_draft",
                  "Render a no-side-effect preview of a Meta Ads campaign draft. It never calls Meta and always "
                  "reports PAUSED plus the fields that would be sent. Use this before meta_ads_create_draft.",
                  draft_schema(), create_draft_inputs, meta_ads_preview_draft),
      ads_row("meta_ads_create_draft",
              "Create a Meta Ads campaign draft. The campaign is always created PAUSED; this tool never "
              "creates an ACTIVE campaign. Call once without confirm for a preview, then call again with the "
              "exact same fields and confirm=true after explicit human approval.",
              with_confirm_property(draft_schema(), "Must be true to create the PAUSED draft"), meta,
              with_confirm(create_draft_inputs), meta_ads_create_draft),
      preview_row("meta_ads_preview_structure_draft",
                  "Render a no-side-effect preview for a complete paused Meta Ads draft: campaign, ad set, link "
                  "creative and paused ad. It never calls Meta; call meta_ads_create_structure_draft with the "
                  "exact same fields and confirm=true only after explicit human approval.",
                  structure_schema(), create_structure_draft_inputs, meta_ads_preview_structure_draft),
      ads_row("meta_ads_create_structure_draft",
              "Create a complete Meta Ads draft consisting of a campaign, ad set, link creative and paused "
              "ad. Campaign, ad set and ad are forced PAUSED; without confirm=true it only previews, and it "
              "never activates or spends money. Call once without confirm, then call again with the exact "
              "same fields and confirm=true after explicit human approval.",
              with_confirm_property(structure_schema(), "Must be true to create the four paused resources"), meta,
              with_confirm(create_structure_draft_inputs), meta_ads_create_structure_draft),
      ads_row("meta_ads_pause_campaign",
              "Pause a Meta campaign. Safe two-step write: preview first, then call again with confirm=true "
              "after explicit approval.",
              status_schema("Must be true to actually pause the campaign"), meta, with_confirm(status_change_inputs),
              meta_ads_pause_campaign),
      ads_row("meta_ads_resume_campaign",
              "Resume a paused Meta campaign. Safe two-step write: preview first, then call again with "
              "confirm=true after explicit approval.",
              status_schema("Must be true to actually resume the campaign"), meta, with_confirm(status_change_inputs),
              meta_ads_resume_campaign),
      ads_row(
          "meta_ads_boost_post",
          "Create a paused boosted-post structure from an existing Facebook Page post. Safe two-step write: preview "
          "first, then call again with confirm=true after explicit approval.",
          object({{"account_id", text("Ad account id from meta_ads_list_accounts, with or without act_ prefix")},
                  {"page_id", text("Facebook Page id that owns the post")},
                  {"post_id", text("Existing Page post id without the page prefix")},
                  {"campaign_name", text("Base name for the campaign/ad set/ad")},
                  {"daily_budget_minor_units", text("Daily budget in minor units, for example 5000 for USD 50.00")},
                  {"countries", string_list("ISO country codes, for example [\"US\"]")},
                  {"confirm", boolean("Must be true to actually create the paused boost structure")}},
                 boost_required()),
          meta, with_confirm(boost_post_inputs), meta_ads_boost_post),
      preview_row("meta_ads_preview_boost_post",
                  "Render a no-side-effect preview of a paused boosted-post structure. It never calls Meta and "
                  "never creates a campaign, ad set, creative or ad.",
                  object({{"account_id", text(kAccountWithOrWithoutPrefix)},
                          {"page_id", text("Facebook Page id that owns the post")},
                          {"post_id", text("Existing Page post id without the page prefix")},
                          {"campaign_name", text("Base name for the campaign/ad set/ad")},
                          {"daily_budget_minor_units", text("Daily budget in account currency minor units")},
                          {"countries", string_list("ISO country codes")}},
                         boost_required()),
                  boost_post_inputs, meta_ads_preview_boost_post),
  };
}

}  // namespace spendwatch
