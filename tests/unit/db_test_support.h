#pragma once
// Small helpers shared by the database tests: a throwaway directory and
// one-value queries on a raw connection.
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/schema.h"

namespace db_test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lorekeep-db-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Every row of a query, each row's columns joined by '|'; NULL reads "NULL".
// A failing statement yields one row "error: <message>".
inline std::vector<std::string> rows(sqlite3* connection, const std::string& sql) {
  std::vector<std::string> result;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    return {"error: " + std::string(sqlite3_errmsg(connection))};
  }
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    std::string row;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      if (column > 0) row += "|";
      const unsigned char* text = sqlite3_column_text(statement, column);
      row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
    }
    result.push_back(row);
  }
  if (rc != SQLITE_DONE) result.push_back("error: " + std::string(sqlite3_errmsg(connection)));
  sqlite3_finalize(statement);
  return result;
}

// The single value of a one-row query, or the error text.
inline std::string value(sqlite3* connection, const std::string& sql) {
  const auto all = rows(connection, sql);
  return all.empty() ? "(no row)" : all.front();
}

inline std::string value(const db::Database& database, const std::string& sql) {
  return database.with_connection([&](sqlite3* connection) { return value(connection, sql); });
}

// "" on success, SQLite's message otherwise.
inline std::string execute(sqlite3* connection, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return "";
  std::string error = message != nullptr ? message : "failed";
  sqlite3_free(message);
  return error;
}

inline std::string execute(const db::Database& database, const std::string& sql) {
  return database.with_connection([&](sqlite3* connection) { return execute(connection, sql); });
}

// A raw connection configured like the handle's, for building files in an
// older state and for playing a second process.
class RawConnection {
 public:
  explicit RawConnection(const std::filesystem::path& path) {
    sqlite3_open_v2(path.c_str(), &connection_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_busy_timeout(connection_, 5000);
    execute(connection_, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;");
  }
  ~RawConnection() { sqlite3_close_v2(connection_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  sqlite3* get() const { return connection_; }

 private:
  sqlite3* connection_ = nullptr;
};

// Log events recorded through the structured sink.
struct LoggedEvent {
  db::LogLevel level;
  std::string message;
  std::vector<db::LogField> fields;

  std::string field(const std::string& name) const {
    for (const auto& entry : fields) {
      if (entry.name == name) return entry.value;
    }
    return "(absent)";
  }
};

inline std::vector<LoggedEvent>& logged_events() {
  static std::vector<LoggedEvent> events;
  return events;
}

inline void record_event(db::LogLevel level, const std::string& message, const std::vector<db::LogField>& fields) {
  logged_events().push_back({level, message, fields});
}

// Records events for its lifetime.
class EventRecorder {
 public:
  EventRecorder() {
    logged_events().clear();
    db::set_structured_log_sink(record_event);
  }
  ~EventRecorder() { db::set_structured_log_sink(nullptr); }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  // The `version` fields of the events with this message, in order.
  std::vector<std::string> versions_of(const std::string& message) const {
    std::vector<std::string> versions;
    for (const auto& event : logged_events()) {
      if (event.message == message) versions.push_back(event.field("version"));
    }
    return versions;
  }
};

// The version a fresh file ends at, as the code counts it: tests ask for it
// rather than write it, so that appending a migration touches no test line.
inline int latest_version() { return static_cast<int>(db::schema::latest_version()); }

inline std::vector<std::string> version_range(int first, int last) {
  std::vector<std::string> versions;
  for (int version = first; version <= last; ++version) versions.push_back(std::to_string(version));
  return versions;
}

}  // namespace db_test
