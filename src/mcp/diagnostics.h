#pragma once
// The programs' side of the diagnostic log (base/diag_log.h): switching it on
// with the secret scrub as its last filter, and the start-up line.
#include <initializer_list>
#include <string_view>

#include "base/diag_log.h"

namespace mcp {

// Turns the log on when $HALVORA_LOG is "1", with `program` at the head of
// every line and every line passed through scrub_secrets. Called first thing
// in main.
void start_diagnostic_log(std::string_view program);

// "<program>: start version=… data_dir=…" followed by the program's own
// fields; nothing when the log is off.
void log_start_up(std::initializer_list<base::diag::Field> fields = {});

}  // namespace mcp
