#pragma once
#include <cstddef>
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
  // Lines at least this long are handed over without a copy.
  static constexpr std::size_t kHandOverBytes = std::size_t{1} << 20;

  bool fill();
  std::string hand_over(std::size_t end, std::size_t rest);
  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool eof_ = false;
};

}  // namespace mcp
