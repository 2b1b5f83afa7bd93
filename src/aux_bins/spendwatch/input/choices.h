#pragma once
// Every closed list of values a tool accepts, written once: the validators
// check against these lists, and where a schema has an "enum" the catalogue
// builds it from the same list, so the two cannot drift apart. Two lists
// (draft objectives, special ad categories) have no "enum": their schemas
// name the values in a description text. Order is the listing order.
#include <algorithm>
#include <array>
#include <string_view>

namespace spendwatch {

// An allowed-value list.
template <std::size_t N>
using Choices = std::array<std::string_view, N>;

template <std::size_t N>
constexpr bool is_one_of(std::string_view value, const Choices<N>& choices) {
  return std::find(choices.begin(), choices.end(), value) != choices.end();
}

// meta_ads_insights_advanced.
inline constexpr auto kLevels = std::to_array<std::string_view>({"campaign", "adset", "ad"});
inline constexpr auto kBreakdowns =
    std::to_array<std::string_view>({"age", "gender", "country", "device_platform", "publisher_platform", "placement"});
inline constexpr auto kTimeIncrements = std::to_array<std::string_view>({"all", "1"});

// Objectives of a simple draft (the schema leaves the field free text).
inline constexpr auto kDraftObjectives =
    std::to_array<std::string_view>({"OUTCOME_TRAFFIC", "OUTCOME_LEADS", "OUTCOME_SALES", "OUTCOME_AWARENESS",
                                     "OUTCOME_ENGAGEMENT", "OUTCOME_APP_PROMOTION"});
// Objectives of a structure draft, and the one optimization goal each allows
// (same position in both lists).
inline constexpr auto kStructureObjectives =
    std::to_array<std::string_view>({"OUTCOME_TRAFFIC", "OUTCOME_ENGAGEMENT", "OUTCOME_LEADS"});
inline constexpr auto kOptimizationGoals =
    std::to_array<std::string_view>({"LINK_CLICKS", "POST_ENGAGEMENT", "LEAD_GENERATION"});
static_assert(kOptimizationGoals.size() == kStructureObjectives.size(), "one optimization goal per objective");
inline constexpr auto kCallsToAction = std::to_array<std::string_view>(
    {"LEARN_MORE", "SHOP_NOW", "SIGN_UP", "CONTACT_US", "GET_OFFER", "BOOK_TRAVEL", "DOWNLOAD", "WATCH_MORE"});

// Special ad categories (the schema names them in its description only).
inline constexpr auto kSpecialAdCategories = std::to_array<std::string_view>({"EMPLOYMENT", "HOUSING", "CREDIT"});

}  // namespace spendwatch
