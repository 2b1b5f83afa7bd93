#pragma once
#include <string>

namespace base {

// The operating system's description of an error number followed by the
// number, e.g. "No such file or directory (os error 2)": the one wording
// every file-system failure of the servers uses.
std::string os_error_text(int error_number);

}  // namespace base
