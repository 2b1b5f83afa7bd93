/*
 * Takes one JSON document from standard input through four stages: read, UTF-8 check, parse,
 * store. The id of the stored memory goes to standard output only when the last stage succeeds; a
 * failure at any stage returns 1 and leaves standard output empty.
 */
#include <cerrno>
#include <iostream>
#include <optional>
#include <string>

#include <unistd.h>

#include "aux_bins/lorekeep/commands.h"
#include "base/utf8.h"
#include "db/memory.h"
#include "db/memory_event_json.h"

namespace lorekeep {
namespace {

// All of standard input, or nothing when reading fails.
std::optional<std::string> read_all_stdin() {
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) return data;
    if (got < 0) {
      // A signal can interrupt a blocked read before any byte arrives; the loop then reads again
      // and keeps what it has gathered.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    data.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

int run_remember_command(const db::Database& database) {
  auto input = read_all_stdin();
  // This exit prints nothing, unlike the two below.
  if (!input || !base::is_valid_utf8(*input)) return 1;
  auto event = db::parse_memory_event_json(*input);
  if (!event) {
    std::cerr << "invalid MemoryEvent JSON: " << event.error() << "\n" << std::flush;
    return 1;
  }
  auto memory = db::memory_remember(database, std::move(*event));
  if (!memory) {
    std::cerr << "remember failed: " << memory.error() << "\n" << std::flush;
    return 1;
  }
  std::cout << memory->id << "\n" << std::flush;
  return 0;
}

}  // namespace lorekeep
