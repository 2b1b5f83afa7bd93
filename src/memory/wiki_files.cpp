#include "memory/wiki_files.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mcp/os_error.h"

namespace memory {
namespace {

bool is_existing_directory(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

}  // namespace

std::expected<void, std::string> create_dir_all(const std::filesystem::path& dir) {
  if (dir.empty() || is_existing_directory(dir)) return {};
  if (::mkdir(dir.c_str(), 0777) == 0) return {};
  int error_number = errno;
  if (error_number == ENOENT && dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto parent = create_dir_all(dir.parent_path()); !parent) return parent;
    if (::mkdir(dir.c_str(), 0777) == 0) return {};
    error_number = errno;
  }
  // Another process may have created it meanwhile.
  if (is_existing_directory(dir)) return {};
  return std::unexpected(mcp::os_error_text(error_number));
}

std::expected<void, std::string> write_whole_file(const std::filesystem::path& file, std::string_view text) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(mcp::os_error_text(errno));
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error_number = errno;
      ::close(fd);
      return std::unexpected(mcp::os_error_text(error_number));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) return std::unexpected(mcp::os_error_text(errno));
  return {};
}

}  // namespace memory
