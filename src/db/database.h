#pragma once
// The shared handle on the application's SQLite database: one connection
// behind one mutex, shared by every copy of the handle.
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace db {

// Structured log events of the database code (opened, migration applied,
// migration treated as already applied). lorekeep installs no sink.
enum class LogLevel { info, warning };
using LogSink = void (*)(LogLevel level, const std::string& message);
void set_log_sink(LogSink sink);  // nullptr discards events (the default)
void log_event(LogLevel level, const std::string& message);

// The same events with their named fields kept apart ("path", "version",
// "error"). A plain sink receives them appended to the message as
// " name=value".
struct LogField {
  std::string name;
  std::string value;
};
using StructuredLogSink = void (*)(LogLevel level, const std::string& message, const std::vector<LogField>& fields);
void set_structured_log_sink(StructuredLogSink sink);  // nullptr: none (the default)
void log_event(LogLevel level, const std::string& message, const std::vector<LogField>& fields);

class Database {
 public:
  // Opens (creating if missing) the file with the shared connection settings
  // and brings its schema to the latest version. The error is SQLite's text.
  static std::expected<Database, std::string> open(const std::filesystem::path& path);

  // Runs `f(sqlite3*)` with the handle's mutex held for the whole call.
  template <typename F>
  auto with_connection(F&& f) const -> decltype(f(static_cast<sqlite3*>(nullptr))) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return f(shared_->connection);
  }

 private:
  struct Shared {
    sqlite3* connection = nullptr;
    std::mutex mutex;
    Shared() = default;
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared();
  };
  explicit Database(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

}  // namespace db
