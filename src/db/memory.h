#pragma once
// Memory records, their row mapping and the memory operations.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

struct sqlite3_stmt;

namespace db {

// What a memory says and where it belongs: what a remember event brings and
// a stored memory keeps.
struct MemoryText {
  std::string project_id;
  std::string type;
  std::string title;
  std::string content;
  std::vector<std::string> tags;
  std::optional<std::string> source;
};

struct Memory : MemoryText {
  std::string id;
  double confidence = 1.0;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  bool deleted = false;
  std::optional<std::int64_t> deleted_at;
};

struct MemoryEvent : MemoryText {
  std::optional<double> confidence;
};

// Every tag split on Unicode white space, all pieces joined by one space.
std::string join_tags(const std::vector<std::string>& tags);
// The column text back into tags: the pieces between Unicode white space.
std::vector<std::string> split_tags(std::string_view text);
// Quoted prefix terms joined by " OR ", one per run of Unicode letters and
// digits; nothing when the text holds no such run.
std::optional<std::string> build_fts_query(std::string_view text);
// Calls `on_term` with each term build_fts_query makes of the text, in
// order: every run of letters and digits, repeated ones each time they occur.
void for_each_fts_term(std::string_view text, const std::function<void(std::string_view)>& on_term);

// FTS5 merges and ranks the postings of every token of every term, so a
// search costs about tokens x postings; a query whose terms the index's
// tokenizer splits into more tokens than this is refused unrun
// (`count_search_tokens`, db/search_tokens.h).
inline constexpr std::size_t kMaxSearchTerms = 64;

// The listing of one project's live memories, oldest first. It names the
// project index: without statistics, or with some that favour it, the
// planner would otherwise walk every live row through idx_memories_deleted.
inline constexpr const char* kListProjectSql =
    "SELECT * FROM memories INDEXED BY idx_memories_project WHERE project_id = ?1 AND deleted = 0 "
    "ORDER BY created_at ASC, id ASC";

// The current row of a statement over `memories`, columns found by name.
std::expected<Memory, std::string> map_memory(sqlite3_stmt* statement);

// Takes the event by value: a caller done with it moves it in, and its texts
// (a commit message can be very large) are stored without another copy.
std::expected<Memory, std::string> memory_remember(const Database& db, MemoryEvent event);
// Stores the event unless a live memory of its project already holds it
// (`holds` answers for one stored memory). The check and the insert are one
// write transaction, so several processes storing the same memory at once
// store it once. A read that fails skips the check. Returns the stored
// memory, or nothing when one already held it.
std::expected<std::optional<Memory>, std::string> memory_remember_unless(
    const Database& db, MemoryEvent event, const std::function<bool(const Memory&)>& holds);
// Stores the event unless a search for `query` in its project (the memories
// memory_search with `limit` would answer) finds one that `holds`; the search
// and the insert are one write transaction, as above. A search that fails or
// is refused skips the check.
std::expected<std::optional<Memory>, std::string> memory_remember_unless_found(
    const Database& db, MemoryEvent event, std::string_view query, std::uint32_t limit,
    const std::function<bool(const Memory&)>& holds);
std::expected<std::vector<Memory>, std::string> memory_search(const Database& db, std::string_view query,
                                                              std::string_view project_id, std::uint32_t limit);
std::expected<std::vector<Memory>, std::string> memory_all_for_project(const Database& db, std::string_view project_id);

}  // namespace db
