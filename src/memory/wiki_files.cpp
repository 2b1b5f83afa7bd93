#include "memory/wiki_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "base/os_error.h"
#include "platform/directories.h"

namespace memory {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";

// A new file beside the page, created exclusively (never an existing file or
// a link): its descriptor and name, ".{page}.{process id}.{counter}.tmp". The
// process id and a counter keep two writers apart; a name left over by a
// crashed run is skipped here and removed by a later run (see
// `remove_abandoned_temporaries`).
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

// A decimal number of ASCII digits only (no sign, no space), within range.
template <typename Number>
std::optional<Number> decimal(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The writer's process id when `name` is exactly of the form
// `create_temporary` gives (a dot, one of `pages`, the process id, the
// counter, ".tmp"); nothing for any other name.
std::optional<pid_t> temporary_writer(std::string_view name, std::span<const std::string_view> pages) {
  if (name.size() <= kTemporarySuffix.size() || !name.ends_with(kTemporarySuffix) || name.front() != '.') {
    return std::nullopt;
  }
  name.remove_suffix(kTemporarySuffix.size());
  auto counter_dot = name.rfind('.');
  if (counter_dot == std::string_view::npos || !decimal<unsigned long long>(name.substr(counter_dot + 1))) {
    return std::nullopt;
  }
  name = name.substr(0, counter_dot);
  auto pid_dot = name.rfind('.');
  if (pid_dot == std::string_view::npos || pid_dot < 2) return std::nullopt;  // ".{page}" before it, page not empty
  const std::string_view page = name.substr(1, pid_dot - 1);
  if (std::find(pages.begin(), pages.end(), page) == pages.end()) return std::nullopt;
  auto pid = decimal<pid_t>(name.substr(pid_dot + 1));
  if (!pid || *pid <= 0) return std::nullopt;
  return pid;
}

bool process_has_ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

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
  // The text reaches the disk before the new name does: after a power loss
  // the page is its old or its new text, never an empty file. A file system
  // that cannot sync (EINVAL) has nothing to flush.
  if (error_number == 0 && ::fsync(fd) != 0 && errno != EINVAL) error_number = errno;
  if (::close(fd) != 0 && errno != EINTR && error_number == 0) error_number = errno;
  if (error_number == 0 && ::renameat(fd_, temporary_name.c_str(), fd_, std::string(name).c_str()) != 0) {
    error_number = errno;
  }
  if (error_number != 0) {
    ::unlinkat(fd_, temporary_name.c_str(), 0);
    return std::unexpected(base::os_error_text(error_number));
  }
  ::fsync(fd_);  // the rename itself; where a directory cannot be synced the page is still whole
  return {};
}

void PageDirectory::remove_abandoned_temporaries(std::span<const std::string_view> pages) const {
  int listing_fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return;
  }
  std::vector<std::string> abandoned;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    auto writer = temporary_writer(name, pages);
    if (!writer || !process_has_ended(*writer)) continue;
    struct stat status {};
    if (::fstatat(fd_, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
    abandoned.emplace_back(name);
  }
  ::closedir(listing);
  for (const auto& name : abandoned) ::unlinkat(fd_, name.c_str(), 0);
}

}  // namespace memory
