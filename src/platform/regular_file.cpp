#include "platform/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/diag_log.h"
#include "base/os_error.h"

namespace platform {
namespace {

// Linux names the modification time st_mtim, macOS st_mtimespec.
FileIdentity identity_of(const struct stat& status) {
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  identity.size = static_cast<std::uint64_t>(status.st_size);
#if defined(__APPLE__)
  identity.modified_seconds = static_cast<std::int64_t>(status.st_mtimespec.tv_sec);
  identity.modified_nanoseconds = static_cast<std::int64_t>(status.st_mtimespec.tv_nsec);
#else
  identity.modified_seconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  identity.modified_nanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
#endif
  return identity;
}

std::unexpected<FileFailure> system_failure(int error_number) {
  return std::unexpected(FileFailure{FileRefusal::System, error_number});
}

std::unexpected<FileFailure> refused(FileRefusal refusal) { return std::unexpected(FileFailure{refusal, 0}); }

// Why a file with this status is not read, if it is not.
std::optional<std::unexpected<FileFailure>> refusal_for(const struct stat& status, std::uint64_t max_size) {
  if (S_ISDIR(status.st_mode)) return system_failure(EISDIR);  // what a read of it would say
  if (!S_ISREG(status.st_mode)) return refused(FileRefusal::NotRegular);
  if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > max_size) {
    return refused(FileRefusal::TooLarge);
  }
  return std::nullopt;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

// One read, repeated when a signal interrupts it.
ssize_t read_some(int fd, char* buffer, std::size_t count) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::expected<FileContent, FileFailure> read_checked(const std::filesystem::path& path, std::uint64_t max_size,
                                                     std::uint64_t wanted, bool whole) {
  if (path.native().find('\0') != std::string::npos) return system_failure(EINVAL);
  // A first look by name keeps devices and FIFOs from being opened at all;
  // the look at the opened descriptor below is the one that counts.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return system_failure(errno);
  if (auto refusal = refusal_for(status, max_size)) return *refusal;

  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return system_failure(errno);
  Descriptor file(fd);
  if (::fstat(file.get(), &status) != 0) return system_failure(errno);
  if (auto refusal = refusal_for(status, max_size)) return *refusal;

  FileContent content{identity_of(status), {}};
  const std::uint64_t limit = std::min(wanted, max_size);
  content.bytes.reserve(static_cast<std::size_t>(std::min(limit, content.identity.size)));
  char chunk[65536];
  while (content.bytes.size() < limit) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, limit - content.bytes.size()));
    const ssize_t n = read_some(file.get(), chunk, count);
    if (n < 0) return system_failure(errno);
    if (n == 0) return content;
    content.bytes.append(chunk, static_cast<std::size_t>(n));
  }
  // At the limit: one byte more, looked at and dropped, tells a file that
  // reported a smaller size than it holds.
  if (whole) {
    char probe = 0;
    const ssize_t n = read_some(file.get(), &probe, 1);
    if (n < 0) return system_failure(errno);
    if (n > 0) return refused(FileRefusal::TooLarge);
  }
  return content;
}

// The diagnostic log names the file a program could not use and why; never
// a byte of it. The path is the person's own (a token file, a discovery
// file, an image they chose), which is what they need to see.
void log_failure(const std::filesystem::path& path, const FileFailure& failure, std::uint64_t max_size) {
  const std::string shown = path.string();
  switch (failure.refusal) {
    case FileRefusal::NotRegular:
      base::diag::write("refused", {{"reason", "not-a-regular-file"}, {"path", shown}});
      return;
    case FileRefusal::TooLarge:
      base::diag::write("refused", {{"reason", "file-over-limit"}, {"limit_bytes", max_size}, {"path", shown}});
      return;
    case FileRefusal::System: break;
  }
  if (failure.error_number == EISDIR) {
    base::diag::write("refused", {{"reason", "a-directory"}, {"path", shown}});
    return;
  }
  base::diag::write("file unreadable", {{"path", shown}, {"error", base::os_error_text(failure.error_number)}});
}

std::expected<FileContent, FileFailure> logged(std::expected<FileContent, FileFailure> result,
                                               const std::filesystem::path& path, std::uint64_t max_size) {
  if (!result && base::diag::enabled()) log_failure(path, result.error(), max_size);
  return result;
}

}  // namespace

std::expected<FileContent, FileFailure> read_regular_file(const std::filesystem::path& path, std::uint64_t max_size) {
  return logged(read_checked(path, max_size, max_size, true), path, max_size);
}

std::expected<FileContent, FileFailure> read_regular_file_head(const std::filesystem::path& path,
                                                               std::uint64_t max_size, std::size_t head_size) {
  return logged(read_checked(path, max_size, head_size, false), path, max_size);
}

}  // namespace platform
