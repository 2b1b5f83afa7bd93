// The three memory operations on the shared handle. Each prepares its one
// statement afresh and holds the handle's mutex for the whole statement.
#include "db/memory.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <sqlite3.h>

#include "base/uuid.h"

namespace db {
namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

std::expected<Statement, std::string> prepare(sqlite3* connection, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(connection, sql, -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::unexpected(std::string(sqlite3_errmsg(connection)));
  }
  return Statement(raw);
}

void bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// For texts that outlive the statement: SQLite reads them in place. Told
// that the text ends at its terminating NUL, SQLite need not copy it to add
// one when the full-text trigger reads it; a text with a NUL inside keeps
// its length.
void bind_text_in_place(sqlite3_stmt* statement, int index, const std::string& text) {
  if (text.find('\0') == std::string::npos) {
    sqlite3_bind_text(statement, index, text.c_str(), -1, SQLITE_STATIC);
  } else {
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
}

// Steps through every row, mapping each; the first failure ends the read.
std::expected<std::vector<Memory>, std::string> collect_memories(sqlite3* connection, sqlite3_stmt* statement) {
  std::vector<Memory> memories;
  for (;;) {
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return memories;
    if (rc != SQLITE_ROW) return std::unexpected(std::string(sqlite3_errmsg(connection)));
    auto memory = map_memory(statement);
    if (!memory) return std::unexpected(memory.error());
    memories.push_back(std::move(*memory));
  }
}

std::int64_t now_millis() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return millis < 0 ? 0 : millis;
}

constexpr const char* kInsertMemory =
    "INSERT INTO memories (id, project_id, type, title, content, tags, source, confidence, created_at, "
    "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)";

constexpr const char* kSearchMemories =
    "SELECT m.* FROM memories m JOIN memories_fts f ON m.rowid = f.rowid WHERE memories_fts MATCH ?1 AND "
    "m.project_id = ?2 AND m.deleted = 0 ORDER BY rank LIMIT ?3";

constexpr std::uint32_t kMaxSearchLimit = 200;

}  // namespace

std::expected<Memory, std::string> memory_remember(const Database& db, MemoryEvent event) {
  Memory memory;
  memory.id = base::random_uuid_v4();
  memory.confidence = event.confidence.value_or(1.0);
  std::string tag_text = join_tags(event.tags);
  static_cast<MemoryText&>(memory) = std::move(event);
  memory.tags = split_tags(tag_text);  // what reading the row back gives
  memory.created_at = memory.updated_at = now_millis();

  auto inserted = db.with_connection([&](sqlite3* connection) -> std::expected<void, std::string> {
    auto statement = prepare(connection, kInsertMemory);
    if (!statement) return std::unexpected(statement.error());
    sqlite3_stmt* s = statement->get();
    bind_text_in_place(s, 1, memory.id);
    bind_text_in_place(s, 2, memory.project_id);
    bind_text_in_place(s, 3, memory.type);
    bind_text_in_place(s, 4, memory.title);
    bind_text_in_place(s, 5, memory.content);
    bind_text_in_place(s, 6, tag_text);
    if (memory.source)
      bind_text_in_place(s, 7, *memory.source);
    else
      sqlite3_bind_null(s, 7);
    sqlite3_bind_double(s, 8, memory.confidence);
    sqlite3_bind_int64(s, 9, memory.created_at);
    if (sqlite3_step(s) != SQLITE_DONE) return std::unexpected(std::string(sqlite3_errmsg(connection)));
    return {};
  });
  if (!inserted) return std::unexpected(inserted.error());
  return memory;
}

std::expected<std::vector<Memory>, std::string> memory_search(const Database& db, std::string_view query,
                                                              std::string_view project_id, std::uint32_t limit) {
  // Refused before the handle is even locked: no statement, no read
  // transaction held on the shared file.
  if (const std::size_t terms = count_fts_terms(query); terms > kMaxSearchTerms) {
    return std::unexpected("query has " + std::to_string(terms) + " search terms; at most " +
                           std::to_string(kMaxSearchTerms) + " are allowed");
  }
  // A query without any letter or digit never reaches MATCH: an empty
  // expression would be an FTS5 syntax error.
  auto match = build_fts_query(query);
  if (!match) return std::vector<Memory>{};
  std::uint32_t clamped = std::clamp<std::uint32_t>(limit, 1, kMaxSearchLimit);
  return db.with_connection([&](sqlite3* connection) -> std::expected<std::vector<Memory>, std::string> {
    auto statement = prepare(connection, kSearchMemories);
    if (!statement) return std::unexpected(statement.error());
    bind_text(statement->get(), 1, *match);
    bind_text(statement->get(), 2, project_id);
    sqlite3_bind_int64(statement->get(), 3, clamped);
    return collect_memories(connection, statement->get());
  });
}

std::expected<std::vector<Memory>, std::string> memory_all_for_project(const Database& db,
                                                                       std::string_view project_id) {
  return db.with_connection([&](sqlite3* connection) -> std::expected<std::vector<Memory>, std::string> {
    auto statement = prepare(connection, kListProjectSql);
    if (!statement) return std::unexpected(statement.error());
    bind_text(statement->get(), 1, project_id);
    return collect_memories(connection, statement->get());
  });
}

}  // namespace db
