#include "aux_bins/lorekeep/open_db.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "base/diag_log.h"
#include "base/utf8.h"
#include "db/schema.h"
#include "mcp/app_data_dir.h"

namespace lorekeep {
namespace {

// The database code's own events (opened, each migration applied or found
// already applied), in its own words, on the diagnostic log.
void log_database_event(db::LogLevel level, const std::string& message, const std::vector<db::LogField>& fields) {
  std::vector<base::diag::Field> line;
  if (level == db::LogLevel::warning) line.emplace_back("level", "warning");
  for (const db::LogField& field : fields) line.emplace_back(field.name, field.value);
  base::diag::write(message, line);
}

}  // namespace

db::Database open_db_or_exit() {
  if (base::diag::enabled()) db::set_structured_log_sink(&log_database_event);
  auto app_dir = mcp::app_data_dir();
  if (!app_dir) {
    std::cerr << "lorekeep: could not resolve app data dir\n" << std::flush;
    std::exit(1);
  }
  auto path = *app_dir / "index.db";
  auto database = db::Database::open(path);
  if (!database) {
    std::cerr << "lorekeep: failed to open " << base::utf8_lossy(path.native()) << ": " << database.error() << "\n"
              << std::flush;
    std::exit(1);
  }
  if (base::diag::enabled()) {
    base::diag::write("database", {{"path", base::utf8_lossy(path.native())},
                                   {"schema_version", database->with_connection(&db::schema::recorded_version)}});
  }
  return std::move(*database);
}

}  // namespace lorekeep
