#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/sync_file.h"

namespace {

// A page's writer treats EINVAL as "nothing to flush" and every other error as
// a failure: the errors must be the fsync's own, whatever is tried first.
TEST(SyncFile, FlushesFilesAndDirectoriesAndGivesFsyncsErrors) {
  char directory[] = "/tmp/halvora-sync-XXXXXX";
  ASSERT_NE(::mkdtemp(directory), nullptr);
  const std::string file = std::string(directory) + "/page.md";
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "x", 1), 1);
  EXPECT_EQ(platform::sync_to_disk(fd), 0);
  ::close(fd);
  int directory_fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(platform::sync_to_disk(directory_fd), 0);
  ::close(directory_fd);

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(platform::sync_to_disk(pipe_ends[0]), EINVAL);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  EXPECT_EQ(platform::sync_to_disk(pipe_ends[0]), EBADF);
  std::remove(file.c_str());
  ::rmdir(directory);
}

}  // namespace
