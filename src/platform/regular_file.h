#pragma once
// Reading a file that someone else places: the discovery file, the token file,
// a local image named by the model. The name may be a symbolic link to a FIFO
// (which would block a read for ever), to a device such as /dev/zero (which
// never ends), or to a /proc file (which reports size 0 and then yields bytes).
// So the checks run on the opened descriptor, the open never blocks, and the
// read loop itself stops at the limit whatever the size the system reported.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace platform {

// One version of one file: the same path with another identity is another
// file, or the same file written since.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class FileRefusal {
  System,      // opening, examining or reading failed with error_number; a directory gives EISDIR
  NotRegular,  // a FIFO, a device or a socket
  TooLarge,    // more bytes than the limit
};

struct FileFailure {
  FileRefusal refusal = FileRefusal::System;
  int error_number = 0;  // set for FileRefusal::System only
};

struct FileContent {
  FileIdentity identity;  // as examined on the opened descriptor
  std::string bytes;
};

// Opens `path` (symbolic links followed), requires a regular file of at most
// `max_size` bytes and reads it whole.
std::expected<FileContent, FileFailure> read_regular_file(const std::filesystem::path& path, std::uint64_t max_size);

// The same checks; reads only the first `head_size` bytes (fewer when the file
// is shorter), for files whose kind is told by their leading bytes.
std::expected<FileContent, FileFailure> read_regular_file_head(const std::filesystem::path& path,
                                                               std::uint64_t max_size, std::size_t head_size);

}  // namespace platform
