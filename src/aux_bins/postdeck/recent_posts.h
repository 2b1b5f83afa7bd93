#pragma once
// Pieces of the recent-posts listing that are worth testing on their own.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace postdeck {

inline constexpr int kDefaultRecentLimit = 5;
inline constexpr int kMaxRecentLimit = 25;

// One post of the listing, its fields as they are printed.
struct RecentPost {
  std::string date;      // created_time or timestamp, else "fecha desconocida"
  std::string target;    // the target's label
  std::string platform;  // "facebook" or "instagram"
  std::string text;      // message or caption, else "(sin texto)"
  std::string link;      // permalink, else "id {id}"
};

// A non-negative integer JSON number clamped to 1..25; anything else is 5.
int recent_posts_limit(const nlohmann::json& arguments);

// Newest first: descending byte order of the five fields read as one text
// with a tab between fields, equal posts kept in order. With ISO-8601 dates
// in front the newest come first across all targets, and "fecha desconocida"
// before any date.
void sort_newest_first(std::vector<RecentPost>& posts);

// "• {date} · {target} ({platform}) — {text} — {link}" and a line break.
// The five columns are the five fields read as one text with a tab between
// fields and cut at its first four tabs: a tab inside a field ends that
// column early and the rest of the field moves on to the next one; the link
// column keeps any further tabs.
std::string entry_line(const RecentPost& post);

}  // namespace postdeck
