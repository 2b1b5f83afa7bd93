"""spendwatch's tools/list answer, byte for byte, and dispatch by exact name."""
import unittest

import harness


def prop(type_, description=None, **extra):
    p = {"type": type_}
    if description is not None:
        p["description"] = description
    p.update(extra)
    return p


def text(description=None, enum=None):
    return prop("string", description, **({"enum": enum} if enum else {}))


def number(description):
    return prop("number", description)


def flag(description):
    return prop("boolean", description)


def texts(description):
    return prop("array", description, items={"type": "string"})


def schema(properties, required=None):
    s = {"type": "object", "properties": properties}
    if required:
        s["required"] = required
    return s


def tool(name, description, input_schema):
    return {"name": name, "description": description, "inputSchema": input_schema}


CAMPAIGN = text("Campaign id from meta_ads_list_campaigns")
DAYS_30 = number("How many days back to look (1-90, default 30)")
THRESHOLD = number("Deviation from prior daily average that counts as an anomaly (10-1000, default 50)")
ACCOUNT = text("Ad account id, with or without act_ prefix")
CATEGORIES = texts("Optional categories: EMPLOYMENT, HOUSING or CREDIT")


def budget(confirm):
    p = {"campaign_id": text("Existing campaign id"),
         "daily_budget_minor_units": text("New daily budget in Meta account-currency minor units"),
         "expected_daily_budget_minor_units": text(
             "Optional current budget guard; update aborts if the live value differs")}
    if confirm:
        p["confirm"] = flag("Must be true to apply the budget change")
    return schema(p, ["campaign_id", "daily_budget_minor_units"])


def draft(confirm):
    p = {"account_id": ACCOUNT, "campaign_name": text("Campaign name"),
         "objective": text("Meta outcome objective (default OUTCOME_TRAFFIC)"),
         "daily_budget_minor_units": text("Optional daily budget in account currency minor units"),
         "special_ad_categories": CATEGORIES}
    if confirm:
        p["confirm"] = flag("Must be true to create the PAUSED draft")
    return schema(p, ["account_id", "campaign_name"])


def structure(confirm):
    p = {
        "account_id": ACCOUNT,
        "page_id": text("Facebook Page id used by the promoted object and creative"),
        "campaign_name": text("Campaign name"),
        "ad_set_name": text("Optional ad set name; defaults to campaign name"),
        "creative_name": text("Optional creative name; defaults to campaign name"),
        "ad_name": text("Optional ad name; defaults to campaign name"),
        "objective": text("Supported draft objective (default OUTCOME_TRAFFIC)",
                          ["OUTCOME_TRAFFIC", "OUTCOME_ENGAGEMENT", "OUTCOME_LEADS"]),
        "optimization_goal": text("Ad set optimization goal; defaults from objective",
                                  ["LINK_CLICKS", "POST_ENGAGEMENT", "LEAD_GENERATION"]),
        "daily_budget_minor_units": text("Daily budget in Meta account-currency minor units"),
        "countries": texts('ISO country codes for targeting, for example ["CO"]'),
        "destination_url": text("HTTPS or HTTP destination URL for the link creative"),
        "message": text("Primary text for the creative"),
        "headline": text("Optional link headline"),
        "description": text("Optional link description"),
        "image_url": text("Optional absolute image URL that Meta can fetch"),
        "call_to_action": text("Optional CTA button", ["LEARN_MORE", "SHOP_NOW", "SIGN_UP", "CONTACT_US",
                                                       "GET_OFFER", "BOOK_TRAVEL", "DOWNLOAD", "WATCH_MORE"]),
        "special_ad_categories": CATEGORIES,
    }
    if confirm:
        p["confirm"] = flag("Must be true to create the four paused resources")
    return schema(p, ["account_id", "page_id", "campaign_name", "daily_budget_minor_units", "countries",
                      "destination_url", "message"])


BOOST_REQUIRED = ["account_id", "page_id", "post_id", "campaign_name", "daily_budget_minor_units", "countries"]

SALES_ATTRIBUTION = prop(
    "object", "Canonical sales/CRM adapter payload for the exact requested period",
    properties={
        "source": text("Stable source label, e.g. crm or shopify"),
        "campaign_id": text(),
        "period_start": text("Exact YYYY-MM-DD period start"),
        "period_end": text("Exact YYYY-MM-DD period end"),
        "currency": text("ISO 4217 currency code"),
        "revenue": number("Canonical revenue in currency units"),
        "orders": {"type": "integer", "minimum": 0},
    },
    required=["source", "campaign_id", "period_start", "period_end", "currency", "revenue"])

CATALOGUE = [
    tool("meta_ads_list_accounts",
         "List the Meta (Facebook/Instagram) ad accounts the connected user manages, with their status, currency "
         "and lifetime spend. Start here to find the account id for meta_ads_list_campaigns or meta_ads_boost_post.",
         schema({})),
    tool("meta_ads_list_pages",
         "List the Facebook Pages available to the connected user, including Page ids and linked Instagram "
         "usernames when present. It never returns Page access tokens.",
         schema({})),
    tool("meta_ads_list_campaigns",
         "List Meta ad campaigns (active or paused) and their budgets. Pass an account id from "
         "meta_ads_list_accounts to scope to one account, or omit it to list campaigns across every ad account "
         "the user manages.",
         schema({"account_id": text("Ad account id from meta_ads_list_accounts, e.g. act_123456789. Omit to "
                                    "search all accounts."),
                 "limit": number("Max campaigns to return (1-50, default 25)")})),
    tool("meta_ads_insights",
         "Get the basic performance metrics (spend, impressions, clicks, CTR) for one campaign over the last N "
         "days. Use meta_ads_insights_advanced for reach, frequency, conversions and ROAS.",
         schema({"campaign_id": CAMPAIGN, "days": DAYS_30}, ["campaign_id"])),
    tool("meta_ads_insights_advanced",
         "Get advanced Meta Ads reporting for one campaign: reach, frequency, CPC/CPM, conversions, action values "
         "and purchase ROAS. Supports campaign, ad set or ad level and one optional breakdown. Read-only; it never "
         "changes ads or spends money.",
         schema({"campaign_id": CAMPAIGN,
                 "level": text("Reporting level (default campaign)", ["campaign", "adset", "ad"]),
                 "breakdown": text("Optional Meta breakdown", ["age", "gender", "country", "device_platform",
                                                               "publisher_platform", "placement"]),
                 "time_increment": text("Use 1 for daily rows, all for one aggregate row (sent to Meta as "
                                        "all_days; default all)", ["all", "1"]),
                 "days": DAYS_30}, ["campaign_id"])),
    tool("meta_ads_roas",
         "Read purchase value and purchase ROAS for one campaign. If Meta does not return attributed purchase "
         "value, report ROAS as unavailable instead of guessing. Read-only.",
         schema({"campaign_id": CAMPAIGN, "days": DAYS_30}, ["campaign_id"])),
    tool("meta_ads_roas_with_sales",
         "Calculate a canonical sales/CRM ROAS for one campaign through an explicit attribution adapter payload. "
         "The payload must identify its source, campaign, exact period, currency and revenue; it is never "
         "silently added to Meta-attributed revenue.",
         schema({"campaign_id": CAMPAIGN, "sales_attribution": SALES_ATTRIBUTION, "days": DAYS_30},
                ["campaign_id", "sales_attribution"])),
    tool("meta_ads_compare_periods",
         "Compare the selected campaign's current period with the immediately preceding period of equal length. "
         "Read-only; missing metrics remain unavailable and percentage deltas are not fabricated when the "
         "baseline is zero.",
         schema({"campaign_id": CAMPAIGN, "days": number("Length of each period (1-90, default 30)")},
                ["campaign_id"])),
    tool("meta_ads_pacing",
         "Compare actual spend with the campaign's configured daily budget over a period and flag delivery "
         "anomalies. It reads the account currency before converting Meta's minor-unit budget; it never changes "
         "a campaign.",
         schema({"campaign_id": CAMPAIGN, "days": number("How many days back to inspect (1-90, default 7)"),
                 "anomaly_threshold_percent": THRESHOLD}, ["campaign_id"])),
    tool("meta_ads_anomalies",
         "Find explainable daily delivery anomalies for a campaign: spend spikes/drops against the preceding "
         "daily average and zero delivery while active. Read-only; it does not infer causes.",
         schema({"campaign_id": CAMPAIGN, "days": number("How many days back to inspect (1-90, default 14)"),
                 "anomaly_threshold_percent": THRESHOLD}, ["campaign_id"])),
    tool("meta_ads_preview_budget_update",
         "Render a no-side-effect preview for changing an existing campaign's daily budget. It never calls Meta; "
         "call meta_ads_update_budget with the exact same fields and confirm=true only after explicit human "
         "approval.",
         budget(False)),
    tool("meta_ads_update_budget",
         "Change an existing Meta campaign's daily budget only after explicit confirmation. Without confirm=true "
         "it returns a side-effect-free preview; with confirmation it verifies the current budget, updates only "
         "daily_budget, and reloads the campaign to verify the result.",
         budget(True)),
    tool("meta_ads_preview_draft",
         "Render a no-side-effect preview of a Meta Ads campaign draft. It never calls Meta and always reports "
         "PAUSED plus the fields that would be sent. Use this before meta_ads_create_draft.",
         draft(False)),
    tool("meta_ads_create_draft",
         "Create a Meta Ads campaign draft. The campaign is always created PAUSED; this tool never creates an "
         "ACTIVE campaign. Call once without confirm for a preview, then call again with the exact same fields "
         "and confirm=true after explicit human approval.",
         draft(True)),
    tool("meta_ads_preview_structure_draft",
         "Render a no-side-effect preview for a complete paused Meta Ads draft: campaign, ad set, link creative "
         "and paused ad. It never calls Meta; call meta_ads_create_structure_draft with the exact same fields "
         "and confirm=true only after explicit human approval.",
         structure(False)),
    tool("meta_ads_create_structure_draft",
         "Create a complete Meta Ads draft consisting of a campaign, ad set, link creative and paused ad. "
         "Campaign, ad set and ad are forced PAUSED; without confirm=true it only previews, and it never "
         "activates or spends money. Call once without confirm, then call again with the exact same fields and "
         "confirm=true after explicit human approval.",
         structure(True)),
    tool("meta_ads_pause_campaign",
         "Pause a Meta campaign. Safe two-step write: preview first, then call again with confirm=true after "
         "explicit approval.",
         schema({"campaign_id": CAMPAIGN, "confirm": flag("Must be true to actually pause the campaign")},
                ["campaign_id"])),
    tool("meta_ads_resume_campaign",
         "Resume a paused Meta campaign. Safe two-step write: preview first, then call again with confirm=true "
         "after explicit approval.",
         schema({"campaign_id": CAMPAIGN, "confirm": flag("Must be true to actually resume the campaign")},
                ["campaign_id"])),
    tool("meta_ads_boost_post",
         "Create a paused boosted-post structure from an existing Facebook Page post. Safe two-step write: "
         "preview first, then call again with confirm=true after explicit approval.",
         schema({"account_id": text("Ad account id from meta_ads_list_accounts, with or without act_ prefix"),
                 "page_id": text("Facebook Page id that owns the post"),
                 "post_id": text("Existing Page post id without the page prefix"),
                 "campaign_name": text("Base name for the campaign/ad set/ad"),
                 "daily_budget_minor_units": text("Daily budget in minor units, for example 5000 for USD 50.00"),
                 "countries": texts('ISO country codes, for example ["US"]'),
                 "confirm": flag("Must be true to actually create the paused boost structure")},
                BOOST_REQUIRED)),
    tool("meta_ads_preview_boost_post",
         "Render a no-side-effect preview of a paused boosted-post structure. It never calls Meta and never "
         "creates a campaign, ad set, creative or ad.",
         schema({"account_id": ACCOUNT,
                 "page_id": text("Facebook Page id that owns the post"),
                 "post_id": text("Existing Page post id without the page prefix"),
                 "campaign_name": text("Base name for the campaign/ad set/ad"),
                 "daily_budget_minor_units": text("Daily budget in account currency minor units"),
                 "countries": texts("ISO country codes")},
                BOOST_REQUIRED)),
]


class CatalogueTest(harness.ServerTest):
    server = "spendwatch"

    def test_tools_list_is_exactly_the_catalogue_without_a_token(self):
        # No token anywhere: the catalogue never depends on Meta.
        out = self.run_lines([harness.request(1, "tools/list")])
        expected = harness.compact({"id": 1, "jsonrpc": "2.0", "result": {"tools": CATALOGUE}})
        self.assertEqual(len(CATALOGUE), 20)
        self.assertEqual(out, [expected])

    def test_names_are_matched_exactly(self):
        lines = [harness.call(1, "META_ADS_ROAS", {}), harness.call(2, "meta_ads_roas ", {}),
                 harness.call(3, " meta_ads_roas"), harness.call(4, "")]
        out = self.run_lines(lines)
        self.assertEqual([harness.tool_text(line) for line in out], [
            ("herramienta desconocida: META_ADS_ROAS", True),
            ("herramienta desconocida: meta_ads_roas ", True),
            ("herramienta desconocida:  meta_ads_roas", True),
            ("herramienta desconocida: ", True),
        ])


if __name__ == "__main__":
    unittest.main()
