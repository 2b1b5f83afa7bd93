/*
 * Connects the diagnostic log to the secret scrub and writes the start-up line, whose common
 * fields come before the program's own.
 */
#include "mcp/diagnostics.h"

#include <string>
#include <utility>
#include <vector>

#include "mcp/app_data_dir.h"
#include "mcp/secrets.h"
#include "mcp/server.h"

namespace mcp {
namespace {

// scrub_secrets is overloaded; this wrapper gives the log a single function to point to, and picks
// the overload that uses the secrets held for the process.
std::string scrubbed_line(std::string line) { return scrub_secrets(std::move(line)); }

}  // namespace

void start_diagnostic_log(std::string_view program) {
  base::diag::start_from_environment(program);
  base::diag::set_filter(&scrubbed_line);
}

void log_start_up(std::initializer_list<base::diag::Field> fields) {
  // With the log off, the directory lookup below is skipped too.
  if (!base::diag::enabled()) return;
  const auto dir = app_data_dir();
  std::vector<base::diag::Field> line = {{"version", server_version()},
                                         {"data_dir", dir ? dir->string() : std::string("none")}};
  line.insert(line.end(), fields.begin(), fields.end());
  base::diag::write("start", line);
}

}  // namespace mcp
