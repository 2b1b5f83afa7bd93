// The reader of files that others place: only regular files, never more than
// the limit, whatever size the system reports.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"

namespace {

namespace fs = std::filesystem;
using platform::FileRefusal;

class TempDir {
 public:
  // mkdtemp rewrites the X's in place, so the pattern has to be a mutable string; the directory it
  // creates is new, so parallel runs keep apart.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "regular-file-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // The error_code overload reports a failed removal through its argument instead of throwing out
  // of a destructor.
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

fs::path write(const fs::path& path, const std::string& bytes) {
  // The unnamed stream dies at the semicolon, which flushes and closes it, so the bytes are in the
  // file before the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(ReadRegularFile, LimitsAndKinds) {
  TempDir tmp;
  const fs::path eight = write(tmp.path() / "eight", "12345678");
  fs::create_symlink(eight, tmp.path() / "link");
  // Nobody opens this for writing, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo((tmp.path() / "fifo").c_str(), 0600), 0);

  // The limit is inclusive: 8 bytes pass with limit 8, here through a symlink.
  auto whole = platform::read_regular_file(tmp.path() / "link", 8);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->bytes, "12345678");
  EXPECT_EQ(whole->identity.size, 8u);
  // Three of the 8 bytes come back, yet the identity still equals that of the whole read made
  // through the link.
  auto head = platform::read_regular_file_head(eight, 8, 3);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->bytes, "123");
  EXPECT_EQ(head->identity, whole->identity);

  struct Case {
    fs::path path;
    FileRefusal refusal;
    int error_number;
  };
  const Case cases[] = {
      {eight, FileRefusal::TooLarge, 0},  // limit 7
      {tmp.path() / "fifo", FileRefusal::NotRegular, 0},
      {"/dev/zero", FileRefusal::NotRegular, 0},
      {tmp.path(), FileRefusal::System, EISDIR},
      {tmp.path() / "missing", FileRefusal::System, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto read = platform::read_regular_file(c.path, 7);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().refusal, c.refusal);
    EXPECT_EQ(read.error().error_number, c.error_number);
  }
}

// /proc files report size 0 and yield their content all the same.
TEST(ReadRegularFile, StopsAtTheLimitWhenTheReportedSizeIsWrong) {
  if (!fs::exists("/proc/self/environ")) GTEST_SKIP() << "no /proc";
  // Needs a starting environment longer than the limit of one byte.
  auto read = platform::read_regular_file("/proc/self/environ", 1);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().refusal, FileRefusal::TooLarge);
}

}  // namespace
