#include "memory/wiki_files.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/os_error.h"
#include "platform/directories.h"

namespace memory {
namespace {

// A new file beside the page, created exclusively (never an existing file or
// a link): its descriptor and name. The process id and a counter keep two
// writers apart; a name left over by a crashed run is skipped.
std::expected<std::pair<int, std::string>, std::string> create_temporary(int dir_fd, std::string_view name) {
  static std::atomic<unsigned> counter{0};
  int error_number = EEXIST;
  for (int attempt = 0; attempt < 100 && error_number == EEXIST; ++attempt) {
    std::string temporary(1, '.');
    temporary.append(name).append(1, '.').append(std::to_string(::getpid()));
    temporary.append(1, '.').append(std::to_string(counter.fetch_add(1))).append(".tmp");
    int fd = ::openat(dir_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{fd, std::move(temporary)};
    error_number = errno;
  }
  return std::unexpected(base::os_error_text(error_number));
}

// 0, or the error number of the failed write.
int write_all(int fd, std::string_view text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

std::expected<void, std::string> create_dir_all(const std::filesystem::path& dir) {
  if (auto created = platform::make_directories(dir); !created) {
    return std::unexpected(base::os_error_text(created.error()));
  }
  return {};
}

std::expected<PageDirectory, std::string> PageDirectory::open(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int error_number = errno;
    // Linux reports a link refused here as "not a directory", macOS as ELOOP:
    // one wording for both.
    struct stat status {};
    if (error_number == ENOTDIR && ::lstat(dir.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      error_number = ELOOP;
    }
    return std::unexpected(base::os_error_text(error_number));
  }
  return PageDirectory(fd);
}

PageDirectory::PageDirectory(PageDirectory&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

PageDirectory::~PageDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, std::string> PageDirectory::replace_file(std::string_view name, std::string_view text) const {
  auto temporary = create_temporary(fd_, name);
  if (!temporary) return std::unexpected(temporary.error());
  const auto& [fd, temporary_name] = *temporary;
  int error_number = write_all(fd, text);
  if (::close(fd) != 0 && errno != EINTR && error_number == 0) error_number = errno;
  if (error_number == 0 && ::renameat(fd_, temporary_name.c_str(), fd_, std::string(name).c_str()) != 0) {
    error_number = errno;
  }
  if (error_number != 0) {
    ::unlinkat(fd_, temporary_name.c_str(), 0);
    return std::unexpected(base::os_error_text(error_number));
  }
  return {};
}

}  // namespace memory
