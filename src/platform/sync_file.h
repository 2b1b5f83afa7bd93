#pragma once

namespace platform {

// Flushes an open file's data (or a directory's entries) to the storage
// device. Where the system has F_FULLFSYNC (macOS, whose fsync leaves the data
// in the drive's cache, where a power loss can still take it) that is asked
// first; a file system that cannot do it, and every other system, gets fsync.
// Returns 0, or the error number of the fsync (EINVAL: the file cannot be
// synced, as a pipe).
int sync_to_disk(int fd);

}  // namespace platform
