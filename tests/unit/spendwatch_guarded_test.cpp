// spendwatch's guarded writes over the scripted client: for each confirmed
// write, the Graph calls it makes and the text it ends with when Meta's
// answers disagree with the preview, leave nothing to change, or fail the
// read-back.
#include <expected>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/guarded/create_draft.h"
#include "aux_bins/spendwatch/guarded/pause_campaign.h"
#include "aux_bins/spendwatch/guarded/update_budget.h"
#include "fake_meta_ads.h"
#include "json_text.h"
#include "mcp/schema.h"
#include "mcp/tool_row.h"

namespace spendwatch {
namespace {

using nlohmann::json;
using Scripted = std::expected<json, std::string>;
using Answers = std::vector<Scripted>;
using Handler = mcp::ToolResult (*)(MetaAdsApi&, const nlohmann::json&);

// A guarded tool as its table row runs it: the reader with "confirm", then the handler.
template <auto Read, auto Handle>
mcp::ToolResult confirmed_tool(MetaAdsApi& meta, const nlohmann::json& arguments) {
  // The row is built anew on each call and its handler run at once, so the raw JSON arguments go
  // through the reader before the guarded function sees anything. The name, the empty string and
  // the default schema are fillers that no case checks.
  return mcp::row("guarded", "", mcp::Schema{}, meta, mcp::with_confirm(Read), Handle).handler(arguments);
}

// Each constant fixes the template to one reader and one handler. The result is a plain function
// pointer, which lets a table case hold it. Pause and resume share a reader, so one arguments text
// serves both.
const Handler update_budget = confirmed_tool<update_budget_inputs, meta_ads_update_budget>;
const Handler pause_campaign = confirmed_tool<status_change_inputs, meta_ads_pause_campaign>;
const Handler resume_campaign = confirmed_tool<status_change_inputs, meta_ads_resume_campaign>;
const Handler create_draft = confirmed_tool<create_draft_inputs, meta_ads_create_draft>;

// The two helpers fill the two sides of Scripted: a parsed JSON body, or the error text of a call
// that failed.
Scripted answer(const char* text) { return testing_support::json_from(text); }
Scripted failure(const char* text) { return std::unexpected(std::string(text)); }

// The calls as "METHOD path name=value&…", parameters unencoded.
std::vector<std::string> call_lines(const testing::FakeMetaAds& meta) {
  // The first parameter follows a space and later ones an "&", so one parameter gives "POST /c1
  // daily_budget=5000" and none leaves just method and path. Parameters keep their call order,
  // which makes that order part of what is compared.
  std::vector<std::string> lines;
  for (const auto& call : meta.calls) {
    std::string line = call.method + " " + call.path;
    for (std::size_t i = 0; i < call.params.size(); ++i) {
      line += (i == 0 ? " " : "&") + call.params[i].first + "=" + call.params[i].second;
    }
    lines.push_back(line);
  }
  return lines;
}

// One run of one tool: what goes in, what Meta is scripted to say, and the calls and text that
// must come out.
struct Case {
  const char* name;
  Handler tool;
  const char* arguments;
  // Holds one entry for each expected call, so it has the same length as calls. Adding a call to a
  // case means adding its answer here too.
  Answers answers;
  std::vector<std::string> calls;  // in order
  const char* text;
  bool is_error;
};

// The budget read serves both as the check before the write and as the read-back after it. Lines
// are compared as whole text, so a change to the requested fields, or to their order, has to be
// repeated in these constants.
const char* const kBudgetRead = "GET /c1 fields=id,name,status,effective_status,daily_budget";
const char* const kStatusRead = "GET /c1 fields=id,name,status,effective_status,objective";
const char* const kDraftRead = "GET /c9 fields=id,name,status,effective_status,objective,daily_budget";
// Account "1" turns into act_1 in the path. The objective comes from the tool, as the draft
// arguments give none, and the status sent is PAUSED.
const char* const kDraftCreate =
    "POST /act_1/campaigns name=Verano&objective=OUTCOME_TRAFFIC&status=PAUSED&special_ad_categories=[]";

TEST(GuardedWrites, ConfirmedWritesAgainstMetasAnswers) {
  // Without an expected value there is no preview figure to compare with, so these cases get past
  // the guard and reach the later steps.
  const char* budget = R"({"campaign_id":"c1","daily_budget_minor_units":"5000","confirm":true})";
  // Adds the previewed budget of 2000. Meta's 1000 differs from it, so the tool must stop after
  // the first read.
  const char* guarded = R"({"campaign_id":"c1","daily_budget_minor_units":"5000",
                            "expected_daily_budget_minor_units":"2000","confirm":true})";
  const char* pause = R"({"campaign_id":"c1","confirm":true})";
  const char* draft = R"({"account_id":"1","campaign_name":"Verano","confirm":true})";
  // The budget cases go through read, write and read-back, and a failure at any step must cut off
  // the calls after it. Status changes start with the write. Once a write has gone through, the
  // error texts for pause and draft must say so, because the change stands even if the read-back
  // fails. The resume case posts ACTIVE but must print the PAUSED that Meta reports, with "?" for
  // absent fields.
  const Case cases[] = {
      {"budget guard mismatch: nothing is written",
       update_budget,
       guarded,
       {answer(R"({"name":"C","daily_budget":"1000"})")},
       {kBudgetRead},
       "El presupuesto actual cambió (Meta: 1000, preview: 2000); se abortó el cambio.",
       true},
      {"budget without a current value: nothing is written",
       update_budget,
       budget,
       {answer(R"({"name":"C"})")},
       {kBudgetRead},
       "Meta no devolvió el presupuesto actual; se abortó el cambio",
       true},
      {"budget no change",
       update_budget,
       budget,
       {answer(R"({"name":"C","daily_budget":5000})")},
       {kBudgetRead},
       "Sin cambios: la campaña c1 ya tiene presupuesto diario 5000 minor units.",
       false},
      {"budget read-back differs",
       update_budget,
       budget,
       {answer(R"({"daily_budget":"1000"})"), answer(R"({"success":true})"), answer(R"({"daily_budget":"4000"})")},
       {kBudgetRead, "POST /c1 daily_budget=5000", kBudgetRead},
       "Meta respondió, pero la verificación no confirmó el presupuesto 5000 (actual: 4000).",
       true},
      {"budget read-back without a budget",
       update_budget,
       budget,
       {answer(R"({"daily_budget":"1000"})"), answer(R"({"success":true})"), answer(R"({"name":"C"})")},
       {kBudgetRead, "POST /c1 daily_budget=5000", kBudgetRead},
       "Meta no devolvió el presupuesto actualizado para verificarlo",
       true},
      {"budget read-back fails",
       update_budget,
       budget,
       {answer(R"({"daily_budget":"1000"})"), answer(R"({"success":true})"),
        failure("Meta respondió vacío (HTTP 500)")},
       {kBudgetRead, "POST /c1 daily_budget=5000", kBudgetRead},
       "Meta respondió vacío (HTTP 500)",
       true},
      {"budget write fails: no read-back",
       update_budget,
       budget,
       {answer(R"({"daily_budget":"1000"})"), failure("(#100) Invalid parameter")},
       {kBudgetRead, "POST /c1 daily_budget=5000"},
       "(#100) Invalid parameter",
       true},
      {"budget verified",
       update_budget,
       budget,
       {answer(R"({"name":"Antes","daily_budget":"1000"})"), answer(R"({"success":true})"),
        answer(R"({"name":"Verano","daily_budget":"5000","status":"ACTIVE","effective_status":"ACTIVE"})")},
       {kBudgetRead, "POST /c1 daily_budget=5000", kBudgetRead},
       "✅ Presupuesto actualizado y verificado\nCampaña: Verano (c1)\nPresupuesto diario: 5000 minor units\n"
       "Estado: ACTIVE",
       false},
      {"pause not confirmed by Meta: no read-back",
       pause_campaign,
       pause,
       {answer(R"({"success":false})")},
       {"POST /c1 status=PAUSED"},
       "Meta no confirmó el cambio de estado de la campaña.",
       true},
      {"pause read-back fails",
       pause_campaign,
       pause,
       {answer(R"({"success":true})"), failure("boom")},
       {"POST /c1 status=PAUSED", kStatusRead},
       "la mutación pasó, pero no pude releer la campaña: boom",
       true},
      {"resume read back as Meta reports it",
       resume_campaign,
       pause,
       {answer(R"({"success":true})"), answer(R"({"name":"C","status":"PAUSED"})")},
       {"POST /c1 status=ACTIVE", kStatusRead},
       "✅ C — c1\nstatus: PAUSED\neffective_status: ?\nobjective: ?",
       false},
      {"draft read-back differs",
       create_draft,
       draft,
       {answer(R"({"id":"c9"})"), answer(R"({"status":"ACTIVE","effective_status":"ACTIVE"})")},
       {kDraftCreate, kDraftRead},
       "Meta creó c9, pero la verificación no confirmó PAUSED (status=ACTIVE, effective_status=ACTIVE); no se "
       "activó desde Halvora.",
       true},
      {"draft read-back fails",
       create_draft,
       draft,
       {answer(R"({"id":"c9"})"), failure("boom")},
       {kDraftCreate, kDraftRead},
       "el borrador se creó, pero no pude verificarlo: boom",
       true},
      {"draft id that is no path segment: not read back",
       create_draft,
       draft,
       {answer(R"({"id":"../me"})")},
       {kDraftCreate},
       "el borrador se creó, pero no pude verificarlo: Meta devolvió un id de campaña inválido",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake for each case keeps recorded calls and unused answers from leaking into the
    // next one.
    testing::FakeMetaAds meta;
    // The answers are copied, so the table stays unchanged while the fake uses up its own list.
    meta.answers.assign(c.answers.begin(), c.answers.end());
    const mcp::ToolResult result = c.tool(meta, testing_support::json_from(c.arguments));
    // These are EXPECT checks, so a failing case still shows its text, its error flag and its
    // calls together, and the later cases still run.
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.is_error, c.is_error);
    EXPECT_EQ(call_lines(meta), c.calls);
    // Leftover answers mean the tool stopped before making all the calls the case scripted.
    EXPECT_TRUE(meta.answers.empty()) << "answers left over";
  }
}

}  // namespace
}  // namespace spendwatch
