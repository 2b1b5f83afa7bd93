#include "mcp/stdio_loop.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>

#include <unistd.h>

#include "base/utf8.h"
#include "mcp/line_reader.h"

namespace mcp {
namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool is_blank(std::string_view line) { return base::trim_unicode_white_space(line).empty(); }

}  // namespace

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

void serve_fds(const Server& server, int in_fd, int out_fd) {
  LineReader reader(in_fd);
  while (auto line = reader.next_line()) {
    if (!base::is_valid_utf8(*line)) return;  // undecodable input ends the session
    if (is_blank(*line)) continue;
    auto answer = answer_line(server, *line);
    if (!answer) continue;
    // One write per line: no user-space buffering, so nothing is left to flush.
    // A failed write of a parse-error answer is ignored; the next response
    // write decides whether the session goes on.
    if (!write_all(out_fd, answer->text + "\n") && !answer->parse_error) return;
  }
}

void serve_stdio(const Server& server) { serve_fds(server, STDIN_FILENO, STDOUT_FILENO); }

}  // namespace mcp
