/*
 * Reads recent posts from the chosen targets and returns them as one text list, newest first. Each
 * post becomes a tab-separated string that starts with its date, so plain string order can sort
 * both platforms together, and entry_line splits it again for display. The limit applies twice, to
 * each target's request and to the merged list. The first failing read ends the call with an error
 * and drops the entries gathered so far.
 */
#include <algorithm>
#include <array>

#include "arguments.h"
#include "graph_records.h"
#include "mcp/tool_result.h"
#include "recent_posts.h"
#include "targets.h"
#include "tools.h"

namespace postdeck {
namespace {

std::string entry_text(const std::string& date, const Target& target, const std::string& text,
                       const std::string& link) {
  return date + "\t" + target.label + "\t" + platform_word(target.platform) + "\t" + text + "\t" + link;
}

std::vector<Target> selected_for_reading(std::vector<Target> targets, const nlohmann::json& arguments) {
  const nlohmann::json* wanted = array_member(arguments, "target_ids");
  // A null pointer means no filter, so all targets stay. An empty array keeps none, and the caller
  // then answers that there are no posts.
  if (wanted == nullptr) return targets;
  std::vector<Target> kept;
  for (Target& target : targets) {
    // Ids that are not strings or match no target are ignored. The result keeps the order of
    // `targets`, and a repeated id adds nothing.
    bool asked = std::any_of(wanted->begin(), wanted->end(), [&](const nlohmann::json& id) {
      return id.is_string() && id.get_ref<const std::string&>() == target.id;
    });
    if (asked) kept.push_back(std::move(target));
  }
  return kept;
}

// Appends the target's posts as entry texts, or returns the tool's error text.
std::optional<std::string> read_target_posts(MetaSocialApi& graph, const Target& target, int limit,
                                             std::vector<std::string>& entries) {
  const std::string unknown_date = "fecha desconocida";
  const std::string no_text = "(sin texto)";
  const bool facebook = target.platform == Platform::Facebook;
  auto path = target_path(target, facebook ? "/posts" : "/media");
  if (!path) return path.error();
  const char* fields = facebook ? "id,message,created_time,permalink_url,full_picture,status_type"
                                : "id,caption,timestamp,permalink,media_type,media_url";
  // Each target is asked for the full limit, because the newest posts overall may all belong to
  // one of them.
  auto answer = graph.request(HttpMethod::Get, *path,
                              {{"fields", fields}, {"limit", std::to_string(limit)},
                               {"access_token", target.page_access_token}});
  if (!answer) return answer.error();
  if (facebook) {
    auto posts = decode_facebook_posts_response(*answer);
    if (!posts) return "respuesta inesperada de publicaciones de Facebook: " + posts.error();
    for (const FacebookPost& post : posts->data) {
      entries.push_back(entry_text(post.created_time.value_or(unknown_date), target, post.message.value_or(no_text),
                                   post.permalink_url.value_or("id " + post.id)));
    }
  } else {
    auto media = decode_instagram_media_response(*answer);
    if (!media) return "respuesta inesperada de publicaciones de Instagram: " + media.error();
    for (const InstagramMedia& item : media->data) {
      entries.push_back(entry_text(item.timestamp.value_or(unknown_date), target, item.caption.value_or(no_text),
                                   item.permalink.value_or("id " + item.id)));
    }
  }
  return std::nullopt;
}

}  // namespace

int recent_posts_limit(const nlohmann::json& arguments) {
  if (!arguments.is_object()) return kDefaultRecentLimit;
  auto limit = arguments.find("limit");
  if (limit == arguments.end()) return kDefaultRecentLimit;
  std::uint64_t n = 0;
  if (limit->is_number_unsigned()) {
    n = limit->get<std::uint64_t>();
  } else if (limit->is_number_integer() && limit->get<std::int64_t>() >= 0) {
    n = static_cast<std::uint64_t>(limit->get<std::int64_t>());
  } else {
    return kDefaultRecentLimit;
  }
  if (n == 0) return 1;
  // The comparison is made in 64 bits before the cast, so a huge number becomes the maximum
  // instead of overflowing int. Zero was already raised to 1.
  return n > kMaxRecentLimit ? kMaxRecentLimit : static_cast<int>(n);
}

void sort_entries_newest_first(std::vector<std::string>& entries) {
  // Descending text order is date order as long as the dates share one format and offset. Entries
  // without a date start with a letter, which ranks above digits, so they come first.
  std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) { return a > b; });
}

std::string entry_line(const std::string& entry) {
  std::array<std::string, 5> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The last piece has no closing tab to look for and takes the rest of the entry. If a tab is
    // missing earlier, the loop stops and the remaining pieces stay empty.
    std::size_t tab = i + 1 < pieces.size() ? entry.find('\t', start) : std::string::npos;
    if (tab == std::string::npos) {
      pieces[i] = entry.substr(start);
      break;
    }
    pieces[i] = entry.substr(start, tab - start);
    start = tab + 1;
  }
  return "• " + pieces[0] + " · " + pieces[1] + " (" + pieces[2] + ") — " + pieces[3] + " — " + pieces[4] + "\n";
}

nlohmann::json recent_posts(MetaSocialApi& graph, const nlohmann::json& arguments) {
  auto targets = list_targets(graph);
  if (!targets) return mcp::text_error(targets.error());
  const std::vector<Target> kept = selected_for_reading(std::move(*targets), arguments);
  const int limit = recent_posts_limit(arguments);

  std::vector<std::string> entries;
  for (const Target& target : kept) {
    if (auto error = read_target_posts(graph, target, limit, entries)) return mcp::text_error(std::move(*error));
  }
  sort_entries_newest_first(entries);
  // With limit 5 and three targets, 15 entries can arrive here. The cut must follow the sort, or
  // newer posts of later targets would be lost.
  if (entries.size() > static_cast<std::size_t>(limit)) entries.resize(static_cast<std::size_t>(limit));
  if (entries.empty()) return mcp::text_result("No hay publicaciones orgánicas recientes en los destinos seleccionados.");

  std::string text = "Publicaciones orgánicas recientes de Meta (" + std::to_string(entries.size()) + "):\n";
  for (const std::string& entry : entries) text += entry_line(entry);
  return mcp::text_result(std::move(text));
}

}  // namespace postdeck
