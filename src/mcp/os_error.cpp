/*
 * Words an errno value as its system message followed by the number.
 */
#include "mcp/os_error.h"

#include <system_error>

namespace mcp {

std::string os_error_text(int error_number) {
  // On Linux, 2 gives "No such file or directory (os error 2)".
  return std::generic_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace mcp
