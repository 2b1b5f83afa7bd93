// The migration engine: one transaction per version, and the rule that lets
// the desktop application and lorekeep share one file. A version whose batch
// fails because its objects already exist (created by other means, or by a
// repeated statement such as versions 33 and 34) is recorded as applied.
//
// Several processes often open a new file at the same moment (the desktop
// application and a few lorekeep hooks). They take turns at the write lock,
// and each holder applies only the version after the one recorded when it
// got the lock, so no batch is run twice and a latecomer finds the work done.
// While a process waits for the lock it watches the recorded version: as
// long as another process keeps recording versions it keeps waiting, and it
// gives up with SQLite's "database is locked" only after a whole busy
// timeout without progress. SQLite's own busy handler is not fair, so
// without this a waiter could lose every turn for 5 s while the file was
// being migrated briskly by the others.
#include "db/schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"

namespace db::schema {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCreateVersionTable = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (
    version INTEGER PRIMARY KEY,
    applied_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
))sql";

// While migrating, one attempt at the lock waits at most this long inside
// SQLite before the recorded version is looked at again.
constexpr int kLockAttemptMs = 100;

// A failed statement: SQLite's extended result code and its message.
struct Failure {
  int extended_code;
  std::string message;
};

bool is_busy(const Failure& failure) { return (failure.extended_code & 0xFF) == SQLITE_BUSY; }

std::expected<void, Failure> execute_coded(sqlite3* connection, std::string_view sql) {
  const std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(connection, text.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
  Failure failure{sqlite3_extended_errcode(connection), message != nullptr ? message : sqlite3_errmsg(connection)};
  sqlite3_free(message);
  return std::unexpected(std::move(failure));
}

std::expected<void, std::string> execute(sqlite3* connection, std::string_view sql) {
  auto done = execute_coded(connection, sql);
  if (!done) return std::unexpected(std::move(done.error().message));
  return {};
}

void roll_back_if_open(sqlite3* connection) {
  if (sqlite3_get_autocommit(connection) == 0) {
    sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);  // a failing rollback is ignored
  }
}

// The first column of a one-row query as an integer; nothing on any failure.
std::optional<sqlite3_int64> query_integer(sqlite3* connection, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  std::optional<sqlite3_int64> value;
  if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_INTEGER) {
    value = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  return value;
}

// Any failure, including a value that is not a non-negative integer, reads as 0.
std::uint64_t current_version(sqlite3* connection) {
  const auto value = query_integer(connection, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
  return value && *value > 0 ? static_cast<std::uint64_t>(*value) : 0;
}

bool foreign_keys_enforced(sqlite3* connection) {
  return query_integer(connection, "PRAGMA foreign_keys").value_or(0) != 0;
}

// The connection's own busy timeout is the longest wait without progress.
// For the migration run the connection waits in short attempts instead, and
// gets its own timeout back when the run ends.
class ShortLockAttempts {
 public:
  explicit ShortLockAttempts(sqlite3* connection)
      : connection_(connection),
        busy_timeout_ms_(static_cast<int>(query_integer(connection, "PRAGMA busy_timeout").value_or(0))) {
    if (busy_timeout_ms_ > 0) sqlite3_busy_timeout(connection_, std::min(busy_timeout_ms_, kLockAttemptMs));
  }
  ~ShortLockAttempts() {
    if (busy_timeout_ms_ > 0) sqlite3_busy_timeout(connection_, busy_timeout_ms_);
  }
  ShortLockAttempts(const ShortLockAttempts&) = delete;
  ShortLockAttempts& operator=(const ShortLockAttempts&) = delete;
  int busy_timeout_ms() const { return busy_timeout_ms_; }

 private:
  sqlite3* connection_;
  int busy_timeout_ms_;
};

// Decides, after each attempt that found the lock taken, whether to try
// again: yes while the recorded version keeps advancing, and until a whole
// busy timeout has passed since it last did.
class ProgressWait {
 public:
  ProgressWait(sqlite3* connection, std::uint64_t recorded, int busy_timeout_ms)
      : connection_(connection),
        recorded_(recorded),
        patience_(std::chrono::milliseconds(busy_timeout_ms)),
        last_progress_(Clock::now()) {}

  bool try_again() {
    const auto now = Clock::now();
    if (const std::uint64_t seen = current_version(connection_); seen > recorded_) {
      recorded_ = seen;
      last_progress_ = now;
      return true;
    }
    return now - last_progress_ < patience_;
  }

  // The newest version seen recorded while waiting.
  std::uint64_t recorded() const { return recorded_; }

 private:
  sqlite3* connection_;
  std::uint64_t recorded_;
  Clock::duration patience_;
  Clock::time_point last_progress_;
};

std::expected<void, Failure> record_version(sqlite3* connection, std::size_t version) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(connection, "INSERT INTO schema_version (version) VALUES (?1)", -1, &statement, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(version));
    rc = sqlite3_step(statement);
  }
  std::expected<void, Failure> result;
  if (rc != SQLITE_DONE) {
    result = std::unexpected(Failure{sqlite3_extended_errcode(connection), sqlite3_errmsg(connection)});
  }
  sqlite3_finalize(statement);
  return result;
}

// Another process that shares the file (the desktop application or a second
// lorekeep) may have recorded the same version between our rollback and our
// insert. That version is applied; our copy of the batch was rolled back, so
// nothing ran twice.
bool recorded_meanwhile(const Failure& failure) { return failure.extended_code == SQLITE_CONSTRAINT_PRIMARYKEY; }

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

// Records a version whose objects already exist, outside any transaction.
// Taking the lock again may mean waiting for other processes; a version that
// one of them records meanwhile is applied all the same.
std::expected<void, std::string> record_existing(sqlite3* connection, std::size_t version, int busy_timeout_ms) {
  ProgressWait wait(connection, version - 1, busy_timeout_ms);
  for (;;) {
    auto recorded = record_version(connection, version);
    if (recorded || recorded_meanwhile(recorded.error())) return {};
    if (!is_busy(recorded.error()) || !wait.try_again()) return std::unexpected(recorded.error().message);
    if (wait.recorded() >= version) return {};
  }
}

// Runs the batch of `version` inside the write transaction already begun,
// and ends that transaction.
std::expected<void, std::string> apply(sqlite3* connection, std::size_t version, std::string_view batch,
                                       int busy_timeout_ms) {
  const std::string version_text = std::to_string(version);
  log_event(LogLevel::info, "Applying migration", {{"version", version_text}});
  auto ran = execute(connection, batch);
  if (ran) return commit_with_version(connection, version);

  if (!names_existing_objects(ran.error())) {
    roll_back_if_open(connection);
    return ran;
  }
  log_event(LogLevel::warning, "migration objects already exist, treating as applied",
            {{"version", version_text}, {"error", ran.error()}});
  roll_back_if_open(connection);  // also undoes the statements of the batch that had succeeded
  return record_existing(connection, version, busy_timeout_ms);
}

// Takes the write lock for the next migration. Immediate, not deferred: a
// batch that starts by reading (DROP TABLE IF EXISTS of a missing table) and
// then writes could otherwise meet a commit of another process in between and
// fail at once instead of waiting. Answers false, holding no lock, when other
// processes have meanwhile recorded every version up to `latest`.
std::expected<bool, std::string> begin_write(sqlite3* connection, std::uint64_t recorded, std::size_t latest,
                                             int busy_timeout_ms) {
  ProgressWait wait(connection, recorded, busy_timeout_ms);
  for (;;) {
    auto begun = execute_coded(connection, "BEGIN IMMEDIATE");
    if (begun) return true;
    if (!is_busy(begun.error()) || !wait.try_again()) return std::unexpected(std::move(begun.error().message));
    if (wait.recorded() >= latest) return false;
  }
}

std::expected<void, std::string> create_version_table(sqlite3* connection, int busy_timeout_ms) {
  ProgressWait wait(connection, 0, busy_timeout_ms);
  for (;;) {
    auto created = execute_coded(connection, kCreateVersionTable);
    if (created) return {};
    if (!is_busy(created.error()) || !wait.try_again()) return std::unexpected(std::move(created.error().message));
  }
}

// Applies, one transaction each, the versions after `recorded`. Under the
// lock the recorded version is read again: what another process applied
// while we waited is skipped, never run a second time.
std::expected<void, std::string> apply_from(sqlite3* connection, std::span<const std::string_view> list,
                                            std::uint64_t recorded, int busy_timeout_ms) {
  while (recorded < list.size()) {
    auto locked = begin_write(connection, recorded, list.size(), busy_timeout_ms);
    if (!locked) return std::unexpected(std::move(locked.error()));
    if (!*locked) return {};
    recorded = std::max(recorded, current_version(connection));
    if (recorded >= list.size()) {
      roll_back_if_open(connection);
      return {};
    }
    const std::size_t version = recorded + 1;
    if (auto applied = apply(connection, version, list[version - 1], busy_timeout_ms); !applied) return applied;
    recorded = version;
  }
  return {};
}

}  // namespace

std::uint64_t recorded_version(sqlite3* connection) { return current_version(connection); }

std::expected<void, std::string> migrate(sqlite3* connection) { return migrate(connection, migrations()); }

std::expected<void, std::string> migrate(sqlite3* connection, std::span<const std::string_view> list) {
  const ShortLockAttempts attempts(connection);
  if (auto created = create_version_table(connection, attempts.busy_timeout_ms()); !created) return created;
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
  auto result = apply_from(connection, list, current, attempts.busy_timeout_ms());
  if (enforced) {
    if (auto on = execute(connection, "PRAGMA foreign_keys = ON"); !on && result) return on;
  }
  return result;
}

}  // namespace db::schema
