#pragma once
// Every closed list of values a tool accepts, written once: the catalogue
// builds its "enum" schemas from these lists and the validators check against
// the same lists, so the two cannot drift apart. Order is the listing order.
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
inline constexpr Choices<3> kLevels = {"campaign", "adset", "ad"};
inline constexpr Choices<6> kBreakdowns = {"age",      "gender", "country", "device_platform", "publisher_platform",
                                           "placement"};
inline constexpr Choices<2> kTimeIncrements = {"all", "1"};

// Objectives of a simple draft (the schema leaves the field free text).
inline constexpr Choices<6> kDraftObjectives = {"OUTCOME_TRAFFIC",   "OUTCOME_LEADS",      "OUTCOME_SALES",
                                                "OUTCOME_AWARENESS", "OUTCOME_ENGAGEMENT", "OUTCOME_APP_PROMOTION"};
// Objectives of a structure draft, and the one optimization goal each allows
// (same position in both lists).
inline constexpr Choices<3> kStructureObjectives = {"OUTCOME_TRAFFIC", "OUTCOME_ENGAGEMENT", "OUTCOME_LEADS"};
inline constexpr Choices<3> kOptimizationGoals = {"LINK_CLICKS", "POST_ENGAGEMENT", "LEAD_GENERATION"};
inline constexpr Choices<8> kCallsToAction = {"LEARN_MORE", "SHOP_NOW",    "SIGN_UP",  "CONTACT_US",
                                              "GET_OFFER",  "BOOK_TRAVEL", "DOWNLOAD", "WATCH_MORE"};

// Special ad categories (the schema names them in its description only).
inline constexpr Choices<3> kSpecialAdCategories = {"EMPLOYMENT", "HOUSING", "CREDIT"};

}  // namespace spendwatch
