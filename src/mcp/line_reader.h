#pragma once
#include <optional>
#include <string>

namespace mcp {

// Reads "\n"-terminated lines from a file descriptor. The last line may lack
// its "\n". A "\r" directly before the "\n" is removed.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line, or nothing at end of input or on a read failure.
  std::optional<std::string> next_line();

 private:
  bool fill();
  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool eof_ = false;
};

}  // namespace mcp
