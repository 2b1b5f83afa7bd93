// meta_social_list_recent_posts: the recent posts of the selected targets,
// merged newest first and cut to the limit.
#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "graph_records.h"
#include "mcp/arguments.h"
#include "mcp/tool_result.h"
#include "recent_posts.h"
#include "targets.h"
#include "tools.h"

namespace postdeck {
namespace {

// Besides being shown, this text takes part in the sort through line_key(): its leading letter
// ranks above a digit, so undated posts come ahead of dates that begin with one.
const std::string kUnknownDate = "fecha desconocida";
const std::string kNoText = "(sin texto)";

RecentPost recent_post(const Target& target, std::string date, std::string text, std::string link) {
  return {std::move(date), target.label, platform_word(target.platform), std::move(text), std::move(link)};
}

// The fields read as one text with a tab between fields; the listing's order.
std::string line_key(const RecentPost& post) {
  return post.date + '\t' + post.target + '\t' + post.platform + '\t' + post.text + '\t' + post.link;
}

// Without target ids every target is read; with them, the targets whose id
// is one of them.
std::vector<Target> selected_for_reading(std::vector<Target> targets,
                                         const std::optional<std::vector<std::string>>& target_ids) {
  // No list and an empty list differ: the first reads every target, the second keeps none.
  if (!target_ids) return targets;
  const std::vector<std::string>& wanted = *target_ids;
  std::vector<Target> kept;
  // Walking the targets, not the ids, keeps their listing order and takes a target once even if
  // its id is repeated in the request.
  for (Target& target : targets) {
    if (std::find(wanted.begin(), wanted.end(), target.id) != wanted.end()) kept.push_back(std::move(target));
  }
  return kept;
}

// Appends the target's posts, or gives the tool's error text.
std::expected<void, std::string> read_target_posts(MetaSocialApi& graph, const Target& target, int limit,
                                                   std::vector<RecentPost>& posts) {
  // This one flag picks the edge, the field list and the decoder, which have to match: the fields
  // asked for are the optional members the chosen decoder knows, plus "id".
  const bool facebook = target.platform == Platform::Facebook;
  auto path = target_path(target, facebook ? GraphPath::Fixed("posts") : GraphPath::Fixed("media"));
  if (!path) return std::unexpected(path.error());
  const char* fields = facebook ? "id,message,created_time,permalink_url,full_picture,status_type"
                                : "id,caption,timestamp,permalink,media_type,media_url";
  // The limit applies to each target, since the newest posts may all belong to one of them. Three
  // targets with a limit of 10 can bring 30 posts, which the tool cuts to 10 after the merge.
  auto answer =
      graph.request(Method::get, *path,
                    {{"fields", fields}, {"limit", std::to_string(limit)}, {"access_token", target.page_access_token}});
  if (!answer) return std::unexpected(answer.error());
  if (facebook) {
    auto page = decode_facebook_posts_response(*answer);
    if (!page) return std::unexpected("respuesta inesperada de publicaciones de Facebook: " + page.error());
    for (const FacebookPost& post : page->data) {
      // Only an absent or null field gets the fallback; an empty message stays empty. Without a
      // permalink the post is shown by its id, as in "id 123".
      posts.push_back(recent_post(target, post.created_time.value_or(kUnknownDate), post.message.value_or(kNoText),
                                  post.permalink_url.value_or("id " + post.id)));
    }
  } else {
    auto media = decode_instagram_media_response(*answer);
    if (!media) return std::unexpected("respuesta inesperada de publicaciones de Instagram: " + media.error());
    for (const InstagramMedia& item : media->data) {
      posts.push_back(recent_post(target, item.timestamp.value_or(kUnknownDate), item.caption.value_or(kNoText),
                                  item.permalink.value_or("id " + item.id)));
    }
  }
  return {};
}

}  // namespace

int recent_posts_limit(const nlohmann::json& arguments) {
  // The JSON reader keeps every integer from 0 up as an unsigned number.
  const std::optional<std::uint64_t> limit = mcp::unsigned_argument(arguments, "limit");
  if (!limit) return kDefaultRecentLimit;
  if (*limit == 0) return 1;
  // Compared in 64 bits before the cast, so a huge value such as 4294967297 becomes the maximum
  // instead of wrapping to 1.
  return *limit > kMaxRecentLimit ? kMaxRecentLimit : static_cast<int>(*limit);
}

void sort_newest_first(std::vector<RecentPost>& posts) {
  // Compares whole lines as text, descending: the date decides first, and equal dates fall back to
  // target, platform, text and link, also descending. Dates therefore rank by their characters and
  // are not parsed.
  std::stable_sort(posts.begin(), posts.end(),
                   [](const RecentPost& a, const RecentPost& b) { return line_key(a) > line_key(b); });
}

// Splits the line again at its tabs, so a tab inside a field shifts what follows. With text
// "a<tab>b" and link "L", column 3 holds "a" and column 4 holds "b<tab>L".
std::string entry_line(const RecentPost& post) {
  std::array<std::string, 5> columns;
  std::size_t column = 0;
  // Every tab, between fields or inside one, moves on to the next column
  // until the last one, which takes the rest as it is.
  auto append = [&](std::string_view text) {
    for (char c : text) {
      // The second condition keeps `column` at 4 or below, inside the array.
      if (c == '\t' && column + 1 < columns.size()) {
        ++column;
      } else {
        columns[column] += c;
      }
    }
  };
  append(post.date);
  for (const std::string* field : {&post.target, &post.platform, &post.text, &post.link}) {
    append("\t");
    append(*field);
  }
  return "• " + columns[0] + " · " + columns[1] + " (" + columns[2] + ") — " + columns[3] + " — " + columns[4] + "\n";
}

std::expected<RecentPostsInputs, std::string> list_recent_posts_inputs(const nlohmann::json& arguments) {
  RecentPostsInputs inputs;
  // A target_ids that is not an array leaves the option empty and selects every target. Ids are
  // kept untrimmed, so one with spaces around it matches no target.
  if (has_array(arguments, "target_ids")) inputs.target_ids = mcp::string_elements(arguments, "target_ids");
  inputs.limit = recent_posts_limit(arguments);
  return inputs;
}

mcp::ToolResult meta_social_list_recent_posts(Publishing& publishing, const RecentPostsInputs& inputs) {
  MetaSocialApi& graph = publishing.graph;
  auto targets = list_targets(graph);
  if (!targets) return mcp::text_error(targets.error());
  const std::vector<Target> kept = selected_for_reading(std::move(*targets), inputs.target_ids);
  const int limit = inputs.limit;

  std::vector<RecentPost> posts;
  for (const Target& target : kept) {
    auto read = read_target_posts(graph, target, limit, posts);
    // One failing target ends the whole call, and the posts already gathered from others are
    // dropped.
    if (!read) return mcp::text_error(std::move(read.error()));
  }
  sort_newest_first(posts);
  // Cut only after the sort, so the posts that go are the last in listing order across all
  // targets.
  if (posts.size() > static_cast<std::size_t>(limit)) posts.resize(static_cast<std::size_t>(limit));
  if (posts.empty()) return mcp::text_result("No hay publicaciones orgánicas recientes en los destinos seleccionados.");

  std::string text = "Publicaciones orgánicas recientes de Meta (" + std::to_string(posts.size()) + "):\n";
  for (const RecentPost& post : posts) text += entry_line(post);
  return mcp::text_result(std::move(text));
}

}  // namespace postdeck
