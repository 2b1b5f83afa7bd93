#include "mcp/line_reader.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace mcp {

bool LineReader::fill() {
  if (eof_) return false;
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    eof_ = true;  // end of input and read failures end the stream alike
    return false;
  }
}

// A long line leaves in the buffer itself rather than as a copy, so that
// reading it never holds it twice; what follows it (at most one read's worth)
// starts a new buffer, which also gives back the long line's capacity.
std::string LineReader::hand_over(std::size_t end, std::size_t rest) {
  std::string line = std::move(buffer_);
  buffer_.assign(line, rest);
  line.resize(end);
  line.erase(0, start_);
  start_ = 0;
  return line;
}

std::optional<std::string> LineReader::next_line() {
  std::size_t searched = start_;
  for (;;) {
    std::size_t nl = buffer_.find('\n', searched);
    if (nl != std::string::npos) {
      std::size_t end = nl;
      if (end > start_ && buffer_[end - 1] == '\r') --end;
      if (end - start_ >= kHandOverBytes) return hand_over(end, nl + 1);
      std::string line = buffer_.substr(start_, end - start_);
      start_ = nl + 1;
      return line;
    }
    searched = buffer_.size() - start_;
    if (!fill()) {
      if (start_ >= buffer_.size()) return std::nullopt;
      return hand_over(buffer_.size(), buffer_.size());
    }
    // After fill() the unread part starts at 0; resume the search where it stopped.
  }
}

}  // namespace mcp
