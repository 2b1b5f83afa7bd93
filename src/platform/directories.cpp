/*
 * Creates a directory path from its deepest name, climbing to the parent only when mkdir reports
 * ENOENT. With only "a" present, "a/b/c" first fails, the recursion makes "a/b", and the second
 * mkdir makes "c".
 */
#include "platform/directories.h"

#include <cerrno>

#include <sys/stat.h>

namespace platform {
namespace {

bool is_existing_directory(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::expected<void, int> make_directories(const std::filesystem::path& dir) {
  if (dir.empty() || is_existing_directory(dir)) return {};
  if (::mkdir(dir.c_str(), 0777) == 0) return {};
  // Saved at once, because the calls below may overwrite errno.
  int error_number = errno;
  // The comparison with the parent ends the recursion at a root, which is its own parent.
  if (error_number == ENOENT && dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto parent = make_directories(dir.parent_path()); !parent) return parent;
    if (::mkdir(dir.c_str(), 0777) == 0) return {};
    error_number = errno;
  }
  // Another process may have created it meanwhile.
  if (is_existing_directory(dir)) return {};
  return std::unexpected(error_number);
}

}  // namespace platform
