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

// The database code's own events (opened, each migration applied or found
// already applied) with their named fields ("path", "version", "error"). Each
// goes to the diagnostic log (base/diag_log) when it is on, as
// "<message> [level=warning] name=value ..."; a test may observe them, fields
// apart, through a sink.
enum class LogLevel { info, warning };
struct LogField {
  std::string name;
  std::string value;
};
void log_event(LogLevel level, const std::string& message, const std::vector<LogField>& fields);

using StructuredLogSink = void (*)(LogLevel level, const std::string& message, const std::vector<LogField>& fields);
void set_structured_log_sink(StructuredLogSink sink);  // nullptr: none (the default)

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
