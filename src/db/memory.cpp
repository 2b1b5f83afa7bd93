// The memory operations on the shared handle. Each prepares its statements
// afresh and holds the handle's mutex for the whole operation.
#include "db/memory.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <sqlite3.h>

#include "base/uuid.h"
#include "db/search_tokens.h"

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

// A memory ready to insert, and the column text of its tags.
std::pair<Memory, std::string> new_memory(MemoryEvent event) {
  Memory memory;
  memory.id = base::random_uuid_v4();
  memory.confidence = event.confidence.value_or(1.0);
  std::string tag_text = join_tags(event.tags);
  static_cast<MemoryText&>(memory) = std::move(event);
  memory.tags = split_tags(tag_text);  // what reading the row back gives
  memory.created_at = memory.updated_at = now_millis();
  return {std::move(memory), std::move(tag_text)};
}

std::expected<void, std::string> insert_memory(sqlite3* connection, const Memory& memory, const std::string& tag_text) {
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
}

std::expected<std::vector<Memory>, std::string> read_all_for_project(sqlite3* connection, std::string_view project_id) {
  auto statement = prepare(connection, kListProjectSql);
  if (!statement) return std::unexpected(statement.error());
  bind_text(statement->get(), 1, project_id);
  return collect_memories(connection, statement->get());
}

// One write transaction on a connection whose handle mutex the caller holds.
// BEGIN IMMEDIATE takes the file's write lock at once (waiting for other
// processes up to the busy timeout), so nothing another process writes can
// come between what is read inside and what is then written. Rolled back
// unless committed.
class WriteTransaction {
 public:
  static std::expected<WriteTransaction, std::string> begin(sqlite3* connection) {
    if (sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return std::unexpected(std::string(sqlite3_errmsg(connection)));
    }
    return WriteTransaction(connection);
  }
  WriteTransaction(WriteTransaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
  WriteTransaction& operator=(WriteTransaction&&) = delete;
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  ~WriteTransaction() { roll_back(); }

  std::expected<void, std::string> commit() {
    std::expected<void, std::string> result;
    if (sqlite3_exec(connection_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      result = std::unexpected(std::string(sqlite3_errmsg(connection_)));
    }
    roll_back();  // a failed commit can leave the transaction open
    connection_ = nullptr;
    return result;
  }

 private:
  explicit WriteTransaction(sqlite3* connection) : connection_(connection) {}
  void roll_back() {
    if (connection_ != nullptr && sqlite3_get_autocommit(connection_) == 0) {
      sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  sqlite3* connection_;
};

// The search on a connection whose handle mutex the caller holds. A query
// of more tokens than the bound is refused before any statement reads the
// file.
std::expected<std::vector<Memory>, std::string> search_locked(sqlite3* connection, std::string_view query,
                                                              std::string_view project_id, std::uint32_t limit) {
  auto tokens = count_search_tokens(connection, query);
  if (!tokens) return std::unexpected(tokens.error());
  if (*tokens > kMaxSearchTerms) {
    return std::unexpected("query has " + std::to_string(*tokens) + " search terms; at most " +
                           std::to_string(kMaxSearchTerms) + " are allowed");
  }
  // A query without any letter or digit never reaches MATCH: an empty
  // expression would be an FTS5 syntax error.
  auto match = build_fts_query(query);
  if (!match) return std::vector<Memory>{};
  auto statement = prepare(connection, kSearchMemories);
  if (!statement) return std::unexpected(statement.error());
  bind_text(statement->get(), 1, *match);
  bind_text(statement->get(), 2, project_id);
  sqlite3_bind_int64(statement->get(), 3, std::clamp<std::uint32_t>(limit, 1, kMaxSearchLimit));
  return collect_memories(connection, statement->get());
}

bool has_terms(std::string_view query) {
  bool found = false;
  for_each_fts_term(query, [&](std::string_view) { found = true; });
  return found;
}

using ReadLocked = std::function<std::expected<std::vector<Memory>, std::string>(sqlite3*, const std::string&)>;

// Stores the event unless a memory `read` (given the connection and the
// event's project) answers `holds`, read and insert in one write transaction.
std::expected<std::optional<Memory>, std::string> remember_unless_read(
    const Database& db, MemoryEvent event, const ReadLocked& read, const std::function<bool(const Memory&)>& holds) {
  auto prepared = new_memory(std::move(event));
  return db.with_connection([&](sqlite3* connection) -> std::expected<std::optional<Memory>, std::string> {
    auto transaction = WriteTransaction::begin(connection);
    if (!transaction) return std::unexpected(transaction.error());
    if (auto stored = read(connection, prepared.first.project_id)) {
      if (std::any_of(stored->begin(), stored->end(), holds))
        return std::optional<Memory>();  // rolled back: nothing written
    }
    if (auto inserted = insert_memory(connection, prepared.first, prepared.second); !inserted) {
      return std::unexpected(inserted.error());
    }
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return std::move(prepared.first);
  });
}

}  // namespace

std::expected<Memory, std::string> memory_remember(const Database& db, MemoryEvent event) {
  auto prepared = new_memory(std::move(event));
  auto inserted = db.with_connection(
      [&](sqlite3* connection) { return insert_memory(connection, prepared.first, prepared.second); });
  if (!inserted) return std::unexpected(inserted.error());
  return std::move(prepared.first);
}

std::expected<std::optional<Memory>, std::string> memory_remember_unless(
    const Database& db, MemoryEvent event, const std::function<bool(const Memory&)>& holds) {
  return remember_unless_read(db, std::move(event), read_all_for_project, holds);
}

std::expected<std::optional<Memory>, std::string> memory_remember_unless_found(
    const Database& db, MemoryEvent event, std::string_view query, std::uint32_t limit,
    const std::function<bool(const Memory&)>& holds) {
  const ReadLocked search = [&](sqlite3* connection, const std::string& project_id) {
    return search_locked(connection, query, project_id, limit);
  };
  return remember_unless_read(db, std::move(event), search, holds);
}

std::expected<std::vector<Memory>, std::string> memory_search(const Database& db, std::string_view query,
                                                              std::string_view project_id, std::uint32_t limit) {
  // A query without any letter or digit does not touch the database.
  if (!has_terms(query)) return std::vector<Memory>{};
  return db.with_connection([&](sqlite3* connection) { return search_locked(connection, query, project_id, limit); });
}

std::expected<std::vector<Memory>, std::string> memory_all_for_project(const Database& db,
                                                                       std::string_view project_id) {
  return db.with_connection([&](sqlite3* connection) { return read_all_for_project(connection, project_id); });
}

}  // namespace db
