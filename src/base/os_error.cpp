/*
 * Joins the generic category's message for an errno value with its number.
 */
#include "base/os_error.h"

#include <system_error>

namespace base {

std::string os_error_text(int error_number) {
  return std::generic_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace base
