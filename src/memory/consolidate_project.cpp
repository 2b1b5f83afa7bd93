/*
 * Chains the steps of a wiki rebuild: read the project's memories, derive its directory, write the
 * pages and word the outcome. The first step that fails ends the run with its error text.
 */
#include "memory/project_slug.h"
#include "memory/wiki_consolidate.h"

#include "base/text_or.h"

namespace memory {

base::TextOr consolidate_project(const db::Database& database, const std::optional<std::filesystem::path>& app_data_dir,
                                 std::string_view project_key) {
  // Checked first, so without a data directory the database is not even read.
  if (!app_data_dir) return std::unexpected("could not resolve app data dir");
  auto memories = db::memory_all_for_project(database, project_key);
  if (!memories) return std::unexpected("read memories failed: " + memories.error());
  auto dir = wiki_dir_for(*app_data_dir, project_key);
  auto pages = consolidate_into(dir, project_key, *memories);
  if (!pages) return std::unexpected("consolidate failed: " + pages.error());
  return "Consolidated " + std::to_string(memories->size()) + " memories into " + std::to_string(pages->size()) +
         " pages under " + dir.string();
}

}  // namespace memory
