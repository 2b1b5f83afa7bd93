#pragma once
// Campaign objectives, optimization goals and call-to-action buttons.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/arguments.h"

namespace spendwatch {

// "objective" of a simple draft: default OUTCOME_TRAFFIC, any known OUTCOME_*.
TextResult draft_objective(const nlohmann::json& arguments);
// "objective" of a structure draft: OUTCOME_TRAFFIC (default), OUTCOME_ENGAGEMENT or OUTCOME_LEADS.
TextResult structure_objective(const nlohmann::json& arguments);
// The goal fixed by a structure objective (LINK_CLICKS, POST_ENGAGEMENT, LEAD_GENERATION).
std::string optimization_goal_for(const std::string& objective);
// "optimization_goal": absent or blank gives the objective's goal; it may only repeat it.
TextResult structure_optimization_goal(const nlohmann::json& arguments, const std::string& objective);
// "call_to_action": absent or blank gives none; else one of the supported buttons.
OptionalTextResult structure_call_to_action(const nlohmann::json& arguments);

}  // namespace spendwatch
