// The migration engine: one transaction per version, and the rule that lets
// the desktop application and lorekeep share one file. A version whose batch
// fails because its objects already exist (created by other means, or by a
// repeated statement such as versions 33 and 34) is recorded as applied.
#include "db/schema.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"

namespace db::schema {
namespace {

constexpr const char* kCreateVersionTable = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (
    version INTEGER PRIMARY KEY,
    applied_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
))sql";

std::expected<void, std::string> execute(sqlite3* connection, std::string_view sql) {
  const std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(connection, text.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
  std::string error = message != nullptr ? message : sqlite3_errmsg(connection);
  sqlite3_free(message);
  return std::unexpected(error);
}

void roll_back_if_open(sqlite3* connection) {
  if (sqlite3_get_autocommit(connection) == 0) {
    sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);  // a failing rollback is ignored
  }
}

// Any failure, including a value that is not a non-negative integer, reads as 0.
std::uint64_t current_version(sqlite3* connection) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, "SELECT COALESCE(MAX(version), 0) FROM schema_version", -1,
                         &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return 0;
  }
  std::uint64_t version = 0;
  if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_INTEGER) {
    const sqlite3_int64 value = sqlite3_column_int64(statement, 0);
    if (value > 0) version = static_cast<std::uint64_t>(value);
  }
  sqlite3_finalize(statement);
  return version;
}

bool foreign_keys_enforced(sqlite3* connection) {
  sqlite3_stmt* statement = nullptr;
  bool enforced = false;
  if (sqlite3_prepare_v2(connection, "PRAGMA foreign_keys", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    enforced = sqlite3_column_int(statement, 0) != 0;
  }
  sqlite3_finalize(statement);
  return enforced;
}

struct InsertFailure {
  int extended_code;
  std::string message;
};

std::expected<void, InsertFailure> record_version(sqlite3* connection, std::size_t version) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(connection, "INSERT INTO schema_version (version) VALUES (?1)", -1,
                              &statement, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(version));
    rc = sqlite3_step(statement);
  }
  std::expected<void, InsertFailure> result;
  if (rc != SQLITE_DONE) {
    result = std::unexpected(InsertFailure{sqlite3_extended_errcode(connection), sqlite3_errmsg(connection)});
  }
  sqlite3_finalize(statement);
  return result;
}

// Another process that shares the file (the desktop application or a second
// lorekeep) may have recorded the same version between our read of the
// current version and our insert. That version is applied; our copy of the
// batch was rolled back, so nothing ran twice.
bool recorded_meanwhile(const InsertFailure& failure) {
  return failure.extended_code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

bool names_existing_objects(const std::string& message) {
  return message.find("already exists") != std::string::npos ||
         message.find("duplicate column name") != std::string::npos;
}

std::expected<void, std::string> commit_with_version(sqlite3* connection, std::size_t version) {
  if (auto recorded = record_version(connection, version); !recorded) {
    roll_back_if_open(connection);
    if (recorded_meanwhile(recorded.error())) return {};
    return std::unexpected(recorded.error().message);
  }
  auto committed = execute(connection, "COMMIT");
  roll_back_if_open(connection);
  return committed;
}

std::expected<void, std::string> apply(sqlite3* connection, std::size_t version, std::string_view batch) {
  const std::string version_text = std::to_string(version);
  log_event(LogLevel::info, "Applying migration", {{"version", version_text}});
  // Immediate, not deferred: a batch that starts by reading (DROP TABLE IF
  // EXISTS of a missing table) and then writes could otherwise meet a commit
  // of another process in between and fail at once instead of waiting out
  // the busy timeout.
  if (auto begun = execute(connection, "BEGIN IMMEDIATE"); !begun) return begun;

  auto ran = execute(connection, batch);
  if (ran) return commit_with_version(connection, version);

  if (!names_existing_objects(ran.error())) {
    roll_back_if_open(connection);
    return ran;
  }
  log_event(LogLevel::warning, "migration objects already exist, treating as applied",
            {{"version", version_text}, {"error", ran.error()}});
  roll_back_if_open(connection);  // also undoes the statements of the batch that had succeeded
  if (auto recorded = record_version(connection, version);
      !recorded && !recorded_meanwhile(recorded.error())) {
    return std::unexpected(recorded.error().message);
  }
  return {};
}

}  // namespace

std::expected<void, std::string> migrate(sqlite3* connection) { return migrate(connection, migrations()); }

std::expected<void, std::string> migrate(sqlite3* connection, std::span<const std::string_view> list) {
  if (auto created = execute(connection, kCreateVersionTable); !created) return created;
  const std::uint64_t current = current_version(connection);
  if (current >= list.size()) return {};

  // Rebuilding a table (create new, copy, drop old, rename) cannot run with
  // foreign keys enforced: dropping `terminals` while files or folders point
  // at it fails, and the file would stay at that version for good. This is
  // SQLite's own procedure for such changes; enforcement can only be switched
  // outside a transaction, so it is off for the whole run and restored after.
  const bool enforced = foreign_keys_enforced(connection);
  if (enforced) {
    if (auto off = execute(connection, "PRAGMA foreign_keys = OFF"); !off) return off;
  }
  std::expected<void, std::string> result;
  for (std::size_t index = 0; index < list.size() && result; ++index) {
    const std::size_t version = index + 1;
    if (version > current) result = apply(connection, version, list[index]);
  }
  if (enforced) {
    if (auto on = execute(connection, "PRAGMA foreign_keys = ON"); !on && result) return on;
  }
  return result;
}

}  // namespace db::schema
