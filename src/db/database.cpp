#include "db/database.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "base/os_error.h"
#include "db/schema.h"
#include "platform/directories.h"

namespace db {
namespace {

std::atomic<LogSink> plain_sink{nullptr};
std::atomic<StructuredLogSink> structured_sink{nullptr};

// Another process (the desktop application, another lorekeep) may hold the
// write lock; a statement waits this long for it before failing.
constexpr int kBusyTimeoutMs = 5000;

// One connection serialised by the handle's own mutex, so SQLite's
// per-connection mutex is off.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// The write-ahead log only grows while readers keep checkpoints from
// finishing, and it keeps its size after being checkpointed as long as any
// connection stays open (the desktop application keeps one open all day).
// With a size limit, the first commit on this connection after the log
// starts over cuts the file back to the limit (or to that commit's frames).
// It is a setting of this connection only, not of the file: no write waits
// for it, and the file format does not change.
constexpr const char* kConnectionPragmas[] = {
    "PRAGMA journal_mode = WAL", "PRAGMA foreign_keys = ON", "PRAGMA synchronous = NORMAL",
    "PRAGMA journal_size_limit = 67108864",  // 64 MiB
};

std::expected<void, std::string> execute(sqlite3* connection, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(connection, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
  std::string error = message != nullptr ? message : sqlite3_errmsg(connection);
  sqlite3_free(message);
  return std::unexpected(error);
}

// Switching a new file to WAL takes an exclusive lock, and SQLite answers
// SQLITE_BUSY at once, without its busy handler, when another process is
// creating the same file. Wait for the lock here as the busy timeout would.
std::expected<void, std::string> execute_waiting_for_lock(sqlite3* connection, const char* sql) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    auto result = execute(connection, sql);
    if (result || (sqlite3_extended_errcode(connection) & 0xFF) != SQLITE_BUSY ||
        std::chrono::steady_clock::now() >= deadline) {
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::expected<void, std::string> create_parent_directory(const std::filesystem::path& path) {
  if (!path.has_parent_path()) return {};
  auto created = platform::make_directories(path.parent_path());  // an existing directory is fine
  if (created) return {};
  // A file at the directory's own name reads "Not a directory", as a file in
  // the way of any other part of the path does.
  return std::unexpected(base::os_error_text(created.error() == EEXIST ? ENOTDIR : created.error()));
}

}  // namespace

void set_log_sink(LogSink sink) { plain_sink.store(sink); }

void set_structured_log_sink(StructuredLogSink sink) { structured_sink.store(sink); }

void log_event(LogLevel level, const std::string& message) { log_event(level, message, {}); }

void log_event(LogLevel level, const std::string& message, const std::vector<LogField>& fields) {
  if (const StructuredLogSink sink = structured_sink.load()) sink(level, message, fields);
  if (const LogSink sink = plain_sink.load()) {
    std::string line = message;
    for (const LogField& field : fields) line += " " + field.name + "=" + field.value;
    sink(level, line);
  }
}

Database::Shared::~Shared() { sqlite3_close_v2(connection); }

std::expected<Database, std::string> Database::open(const std::filesystem::path& path) {
  // SQLite takes a C string: a NUL inside the path would silently cut it
  // short, so refuse before creating any directory.
  if (path.native().find('\0') != std::filesystem::path::string_type::npos) {
    return std::unexpected(std::string("path contains a NUL character"));
  }
  if (auto created = create_parent_directory(path); !created) return std::unexpected(created.error());

  auto shared = std::make_shared<Shared>();  // closes the connection on every early return
  const int rc = sqlite3_open_v2(path.c_str(), &shared->connection, kOpenFlags, nullptr);
  if (rc != SQLITE_OK) {
    return std::unexpected(
        std::string(shared->connection != nullptr ? sqlite3_errmsg(shared->connection) : sqlite3_errstr(rc)));
  }
  sqlite3_busy_timeout(shared->connection, kBusyTimeoutMs);
  sqlite3_extended_result_codes(shared->connection, 1);
  for (const char* pragma : kConnectionPragmas) {
    if (auto applied = execute_waiting_for_lock(shared->connection, pragma); !applied) {
      return std::unexpected(applied.error());
    }
  }
  if (auto migrated = schema::migrate(shared->connection); !migrated) {
    return std::unexpected(migrated.error());
  }
  log_event(LogLevel::info, "SQLite index opened", {{"path", path.string()}});
  return Database(std::move(shared));
}

}  // namespace db
