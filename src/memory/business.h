#pragma once
// Facts about the user's business: the fixed category table and its lookup.
#include <optional>
#include <span>
#include <string_view>

namespace memory::business {

// The reserved project key under which every business fact is stored.
inline constexpr std::string_view kBusinessProjectId = "__business__";

struct BusinessCategory {
  std::string_view key;
  std::string_view title_en;
  std::string_view title_es;
  std::string_view question_en;
  std::string_view question_es;
  std::string_view hint_en;
  std::string_view hint_es;
};

extern const std::span<const BusinessCategory> kBusinessCategories;

// Exact match on the key: case-sensitive, whole text, no trimming.
std::optional<BusinessCategory> category(std::string_view key);

}  // namespace memory::business
