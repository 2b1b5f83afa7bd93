/*
 * Flushes a descriptor to storage; an F_FULLFSYNC error is dropped, since fsync then decides.
 */
#include "platform/sync_file.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

int sync_to_disk(int fd) {
#ifdef F_FULLFSYNC
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace platform
