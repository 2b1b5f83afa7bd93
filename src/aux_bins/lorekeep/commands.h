#pragma once
// The two one-shot commands; each returns the process exit status.
#include "db/database.h"

namespace lorekeep {

// Stores one MemoryEvent read as JSON from standard input; prints its id.
int run_remember_command(const db::Database& database);

// Stores the last commit of the working directory's repository, once.
int run_capture_commit_command(const db::Database& database);

}  // namespace lorekeep
