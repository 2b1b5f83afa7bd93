#pragma once
// Pieces of the recent-posts listing that are worth testing on their own.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace postdeck {

inline constexpr int kDefaultRecentLimit = 5;
inline constexpr int kMaxRecentLimit = 25;

// A non-negative integer JSON number clamped to 1..25; anything else is 5.
int recent_posts_limit(const nlohmann::json& arguments);

// Newest first: descending byte order of the entry texts, ties kept in order.
void sort_entries_newest_first(std::vector<std::string>& entries);

// "• {date} · {target} ({platform}) — {text} — {link}" from an entry made of
// five tab-separated pieces (split at the first four tabs).
std::string entry_line(const std::string& entry);

}  // namespace postdeck
