// Structure draft: a preview, then, with confirmation, campaign (without a
// budget: it goes to the ad set), ad set, link creative and ad, all PAUSED
// and read back. A chain that stops half-way names the paused objects that
// already exist so that the user can find them; nothing is rolled back.
#include "aux_bins/spendwatch/guarded/create_structure_draft.h"

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/guarded/guarded_tool.h"
#include "aux_bins/spendwatch/guarded/paused_objects.h"
#include "aux_bins/spendwatch/identifiers.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "aux_bins/spendwatch/input/text_checks.h"
#include "base/text_or.h"

namespace spendwatch {

// The order matters beyond the choice of error. The three other names are read with
// in.campaign_name at hand and the optimization goal with in.objective, so those two must be
// filled first. Each URL check follows the step that fills its field, and an absent image_url
// passes because it is optional.
std::expected<StructureDraftInputs, std::string> create_structure_draft_inputs(const nlohmann::json& arguments) {
  StructureDraftInputs in;
  InOrder steps;
  steps.take(in.account_id, validated_account_id, arguments)
      .take(in.page_id, required_identifier, arguments, "page_id")
      .take(in.campaign_name, required_campaign_name, arguments)
      .take(in.ad_set_name, named_structure_field, arguments, "ad_set_name", in.campaign_name)
      .take(in.creative_name, named_structure_field, arguments, "creative_name", in.campaign_name)
      .take(in.ad_name, named_structure_field, arguments, "ad_name", in.campaign_name)
      .take(in.objective, structure_objective, arguments)
      .take(in.optimization_goal, structure_optimization_goal, arguments, in.objective)
      .take(in.daily_budget, budget_argument, arguments, "daily_budget_minor_units")
      .take(in.countries, string_array, arguments, "countries")
      .take(in.destination_url, required_limited_text, arguments, "destination_url", 2000)
      .check([&] { return valid_http_url(in.destination_url); },
             "destination_url debe ser una URL HTTP(S) absoluta sin espacios")
      .take(in.message, required_limited_text, arguments, "message", 5000)
      .take(in.headline, limited_text, arguments, "headline", 255)
      .take(in.description, limited_text, arguments, "description", 255)
      .take(in.image_url, limited_text, arguments, "image_url", 2000)
      .check([&] { return !in.image_url || valid_http_url(*in.image_url); },
             "image_url debe ser una URL HTTP(S) absoluta sin espacios")
      .take(in.call_to_action, structure_call_to_action, arguments)
      .take(in.special_ad_categories, special_ad_categories, arguments);
  return steps.result(std::move(in));
}

// With "x" as message and campaign 1 and ad set 2 created, the result is "x. No se activó ningún
// recurso; recursos PAUSED ya creados: campaña=1, ad set=2". The creative is listed along with the
// others once it exists.
std::string partial_structure_error(const std::string& message, const CreatedObjects& created) {
  if (created.empty()) return message;
  std::vector<std::string> entries;
  for (const auto& [label, id] : created) entries.push_back(label + "=" + id);
  return message + ". No se activó ningún recurso; recursos PAUSED ya creados: " + join_list(entries);
}

namespace {

// Absent optional texts show as "n/d" and an empty category list as "ninguna". The label
// "Creative" appears twice on purpose of content: first with its name, last with the note that it
// gets linked to the paused ad.
std::string format_structure_preview(const StructureDraftInputs& in) {
  return field_preview("borrador completo de Meta Ads",
                       {{"Cuenta", in.account_id},
                        {"Página", in.page_id},
                        {"Campaña", in.campaign_name},
                        {"Ad set", in.ad_set_name},
                        {"Creative", in.creative_name},
                        {"Ad", in.ad_name},
                        {"Objetivo", in.objective},
                        {"Optimización", in.optimization_goal},
                        {"Presupuesto diario (minor units)", in.daily_budget},
                        {"Países", join_list(in.countries)},
                        {"URL destino", in.destination_url},
                        {"Mensaje", in.message},
                        {"Headline", in.headline.value_or("n/d")},
                        {"Descripción", in.description.value_or("n/d")},
                        {"Imagen", in.image_url.value_or("n/d")},
                        {"CTA", in.call_to_action.value_or("n/d")},
                        {"Categorías especiales", join_list(in.special_ad_categories, "ninguna")},
                        {"Estado forzado de campaña, ad set y ad", "PAUSED"},
                        {"Creative", "se crea y queda vinculado al ad pausado"}},
                       "meta_ads_create_structure_draft");
}

// The link post the creative shows.
LinkStory link_story(const StructureDraftInputs& in) {
  // Filled by position, so the order must match LinkStory. Headline, description, image and button
  // share one type: swapping two of them would still compile, and the text would be sent under the
  // wrong member.
  return {in.page_id, in.destination_url, in.message, in.headline, in.description, in.image_url, in.call_to_action};
}

// Walks the chain once; every failure carries the objects created before it.
class StructureChain {
 public:
  // Both arguments are kept as references, so they must outlive the chain.
  StructureChain(MetaAdsApi& meta, const StructureDraftInputs& in) : meta_(meta), in_(in) {}

  // Creates campaign, ad set, creative and ad in that order, since each id feeds a later request,
  // and then reads the pausable ones back. Every failure leaves through fail(), which adds the
  // objects recorded so far.
  base::TextOr run() {
    auto campaign_id = create_paused_campaign(meta_, in_.account_id, in_.campaign_name, in_.objective,
                                              in_.special_ad_categories, std::nullopt);
    if (!campaign_id) return fail(campaign_id.error());
    // create_paused_campaign hands over an id rather than an answer, so the check and the
    // recording are done here by hand instead of through created_id. The id must be a plain
    // identifier because verify_paused later reads the object by it.
    if (!is_identifier(*campaign_id)) return fail("Meta devolvió un id de campaña inválido");
    created_.emplace_back("campaña", *campaign_id);

    // The budget belongs to the ad set, which is why the campaign above was given nullopt. The
    // values are positional and must follow the order of AdSetFields.
    AdSetFields ad_set{in_.ad_set_name,       *campaign_id,  in_.daily_budget,
                       in_.optimization_goal, in_.countries, in_.page_id};
    // created_id records the ad set as well as returning its id, so if the creative fails next,
    // the error already names the campaign and the ad set.
    auto ad_set_id = created_id(post_paused_ad_set(meta_, in_.account_id, ad_set), "ad set");
    if (!ad_set_id) return fail(ad_set_id.error());

    const Params creative_params = {
        {"name", in_.creative_name},
        {"object_story_spec", link_story_value(link_story(in_))},
    };
    // No status is sent with the creative; it is only the ad below, created paused, that puts it
    // to use.
    auto creative_id = created_id(post_to(meta_, in_.account_id, "adcreatives", creative_params), "creative");
    if (!creative_id) return fail(creative_id.error());

    auto ad_id = created_id(post_paused_ad(meta_, in_.account_id, in_.ad_name, *ad_set_id, *creative_id), "ad");
    if (!ad_id) return fail(ad_id.error());

    // The creative has no status of its own; the three others must read back PAUSED.
    for (const auto& [label, id] :
         {std::pair<std::string, std::string>{"campaña", *campaign_id}, {"ad set", *ad_set_id}, {"ad", *ad_id}}) {
      // The checks start only after all four objects exist, so a failed one lists all four, even
      // when the campaign is the first to fail. The first failure ends the loop and the remaining
      // objects are not read.
      auto paused = verify_paused(label, id);
      if (!paused) return fail(paused.error());
    }
    return join_lines({
        "✅ Borrador completo creado y verificado en pausa.",
        "Campaña: " + *campaign_id,
        "Ad set: " + *ad_set_id,
        "Creative: " + *creative_id,
        "Ad: " + *ad_id,
        "Objetivo: " + in_.objective,
        "Optimización: " + in_.optimization_goal,
    });
  }

 private:
  // Reads created_ at the moment of the call, so an object must be recorded before the next step
  // can fail.
  std::unexpected<std::string> fail(const std::string& message) const {
    return std::unexpected(partial_structure_error(message, created_));
  }

  // The id of a create answer, recorded as created under `label`.
  base::TextOr created_id(const GraphResult& answer, const std::string& label) {
    // A failed request or an id that response_id rejects records nothing, so the list holds only
    // objects with an accepted id. The label does double duty: it is passed to response_id and
    // names the object in a partial error.
    if (!answer) return std::unexpected(answer.error());
    auto id = response_id(*answer, label);
    if (id) created_.emplace_back(label, *id);
    return id;
  }

  // A failed read counts as a failed check, because the pause is then unconfirmed.
  Check verify_paused(const std::string& label, const std::string& id) {
    auto object = read_object(meta_, id, "id,name,status,effective_status");
    if (!object) return std::unexpected(object.error());
    const std::string status = text_member(*object, "status").value_or("n/d");
    const std::string effective = text_member(*object, "effective_status").value_or("n/d");
    // Either field is enough: status ACTIVE with effective_status PAUSED passes. A missing field
    // reads as "n/d", so two missing fields fail.
    if (status == "PAUSED" || effective == "PAUSED") return {};
    return std::unexpected("Meta creó " + label + " " + id + ", pero la verificación no confirmó PAUSED (status=" +
                           status + ", effective_status=" + effective + ")");
  }

  MetaAdsApi& meta_;
  const StructureDraftInputs& in_;
  // Grows in creation order and is never cleared, so a second run on the same chain would also
  // list the objects of the first.
  CreatedObjects created_;
};

}  // namespace

// Works from the inputs alone, without a MetaAdsApi, so no object is created or read.
mcp::ToolResult meta_ads_preview_structure_draft(const StructureDraftInputs& in) {
  return mcp::text_result(format_structure_preview(in));
}

mcp::ToolResult meta_ads_create_structure_draft(MetaAdsApi& meta, const mcp::Confirmable<StructureDraftInputs>& call) {
  // The lambda builds a new chain for each call, so the list of created objects starts empty. The
  // chain lives only for this expression, within the lifetime of the references it holds.
  return guarded_tool(meta, call, format_structure_preview, [](MetaAdsApi& graph, const StructureDraftInputs& in) {
    return StructureChain(graph, in).run();
  });
}

}  // namespace spendwatch
