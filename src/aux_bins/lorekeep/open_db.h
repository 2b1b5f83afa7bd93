#pragma once
#include "db/database.h"

namespace lorekeep {

// Opens index.db in the application data directory, or prints why not on
// standard error and ends the process with status 1.
db::Database open_db_or_exit();

}  // namespace lorekeep
