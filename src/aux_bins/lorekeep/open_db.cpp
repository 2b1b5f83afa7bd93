/*
 * Finds the application data directory, opens index.db in it and hands the open database to the
 * caller, who has no failure to check because both failures end the process here.
 */
#include "aux_bins/lorekeep/open_db.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "base/diag_log.h"
#include "base/utf8.h"
#include "db/schema.h"
#include "mcp/app_data_dir.h"

namespace lorekeep {
db::Database open_db_or_exit() {
  auto app_dir = mcp::app_data_dir();
  if (!app_dir) {
    std::cerr << "lorekeep: could not resolve app data dir\n" << std::flush;
    // std::exit does not unwind the stack, so destructors of local objects, here and in the
    // callers, do not run.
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
  // The database sits inside a wrapper, so a plain return would not move it out.
  return std::move(*database);
}

}  // namespace lorekeep
