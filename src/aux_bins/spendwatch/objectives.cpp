/*
 * Checks the objective, optimization goal and button texts a caller passes for a campaign draft,
 * and turns each into an accepted value or an error text. A structure draft needs its objective
 * settled first, because structure_optimization_goal takes it to work out the one goal it accepts.
 * The accepted texts sit in fixed lists, and no state is kept between calls.
 */
#include "aux_bins/spendwatch/objectives.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace spendwatch {
namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
  // The match is exact and case-sensitive, so "outcome_leads" is not found.
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Wider than kStructureObjectives: OUTCOME_SALES passes draft_objective but is an error in
// structure_objective.
constexpr std::array<std::string_view, 6> kDraftObjectives = {
    "OUTCOME_TRAFFIC", "OUTCOME_LEADS",      "OUTCOME_SALES",
    "OUTCOME_AWARENESS", "OUTCOME_ENGAGEMENT", "OUTCOME_APP_PROMOTION"};
constexpr std::array<std::string_view, 3> kStructureObjectives = {"OUTCOME_TRAFFIC", "OUTCOME_ENGAGEMENT",
                                                                  "OUTCOME_LEADS"};
constexpr std::array<std::string_view, 8> kCallsToAction = {"LEARN_MORE", "SHOP_NOW",  "SIGN_UP",     "CONTACT_US",
                                                            "GET_OFFER",  "BOOK_TRAVEL", "DOWNLOAD", "WATCH_MORE"};

}  // namespace

TextResult draft_objective(const nlohmann::json& arguments) {
  auto objective = non_blank_text(arguments, "objective").value_or("OUTCOME_TRAFFIC");
  if (!contains(kDraftObjectives, objective)) {
    return std::unexpected("objective no soportado: " + objective + "; usá un objetivo OUTCOME_* conocido");
  }
  return objective;
}

TextResult structure_objective(const nlohmann::json& arguments) {
  auto objective = non_blank_text(arguments, "objective").value_or("OUTCOME_TRAFFIC");
  if (!contains(kStructureObjectives, objective)) {
    return std::unexpected("objective debe ser OUTCOME_TRAFFIC, OUTCOME_ENGAGEMENT u OUTCOME_LEADS");
  }
  return objective;
}

std::string optimization_goal_for(const std::string& objective) {
  if (objective == "OUTCOME_ENGAGEMENT") return "POST_ENGAGEMENT";
  if (objective == "OUTCOME_LEADS") return "LEAD_GENERATION";
  // Any other text lands here, not just OUTCOME_TRAFFIC. An objective added to
  // kStructureObjectives gets LINK_CLICKS unless it has its own line above.
  return "LINK_CLICKS";
}

TextResult structure_optimization_goal(const nlohmann::json& arguments, const std::string& objective) {
  std::string expected = optimization_goal_for(objective);
  auto given = non_blank_text(arguments, "optimization_goal");
  // For OUTCOME_LEADS, no goal or "LEAD_GENERATION" both give LEAD_GENERATION, while "LINK_CLICKS"
  // is an error and never an override.
  if (!given || *given == expected) return expected;
  return std::unexpected("optimization_goal " + *given + " no coincide con objective " + objective + "; usá " +
                         expected);
}

OptionalTextResult structure_call_to_action(const nlohmann::json& arguments) {
  auto given = non_blank_text(arguments, "call_to_action");
  // A success that holds an empty optional, so callers can tell "no button wanted" from a rejected
  // one.
  if (!given) return std::optional<std::string>();
  if (!contains(kCallsToAction, *given)) return std::unexpected("call_to_action no está soportado para este borrador");
  return given;
}

}  // namespace spendwatch
