#pragma once
// Rebuilding a project's Markdown wiki from its memories.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_or.h"
#include "db/database.h"
#include "db/memory.h"

namespace memory {

// How many of the newest memories the index lists under "Recent".
inline constexpr std::size_t kRecentCount = 15;

// The index page: title with the project key, total, page links, counts by
// type (byte order of the type) and the newest memories, newest first.
std::string render_index(std::string_view project_key, const std::vector<db::Memory>& memories);

// Writes index.md, architecture.md, bugs.md and decisions.md, in that order,
// into `dir` (created when missing) from the memories given oldest first.
// Returns the written paths, or the first file-system error; files written
// before a failure stay. Other files in the directory are left alone.
std::expected<std::vector<std::string>, std::string> consolidate_into(const std::filesystem::path& dir,
                                                                      std::string_view project_key,
                                                                      const std::vector<db::Memory>& memories);

// The whole consolidate_memory tool after the project key is known: the
// success text, or the error text, both as the tool shows them.
base::TextOr consolidate_project(const db::Database& database, const std::optional<std::filesystem::path>& app_data_dir,
                                 std::string_view project_key);

}  // namespace memory
