#pragma once
// The validated inputs of the draft tools.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace spendwatch {

struct DraftInputs {
  std::string account_id;  // "act_" form
  std::string campaign_name;
  std::string objective;
  std::optional<std::string> daily_budget;  // budget amount text
  std::vector<std::string> special_ad_categories;
};

struct StructureDraftInputs {
  std::string account_id;  // "act_" form
  std::string page_id;
  std::string campaign_name;
  std::string ad_set_name;
  std::string creative_name;
  std::string ad_name;
  std::string objective;
  std::string optimization_goal;
  std::string daily_budget;  // budget amount text
  std::vector<std::string> countries;
  std::string destination_url;
  std::string message;
  std::optional<std::string> headline;
  std::optional<std::string> description;
  std::optional<std::string> image_url;
  std::optional<std::string> call_to_action;
  std::vector<std::string> special_ad_categories;
};

// account, campaign name, objective, optional budget, categories; first error wins.
std::expected<DraftInputs, std::string> draft_inputs(const nlohmann::json& arguments);
// The seventeen structure fields in their order; first error wins.
std::expected<StructureDraftInputs, std::string> structure_draft_inputs(const nlohmann::json& arguments);

}  // namespace spendwatch
