#pragma once
// The complete paused draft: campaign, ad set, link creative and ad.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace spendwatch {

// Objects created so far, in creation order: ("campaña" | "ad set" |
// "creative" | "ad", id).
using CreatedObjects = std::vector<std::pair<std::string, std::string>>;

// The message alone when nothing was created; otherwise the message followed
// by the paused objects that stay at Meta, as "{label}={id}" joined by ", ".
std::string partial_structure_error(const std::string& message, const CreatedObjects& created);

}  // namespace spendwatch
