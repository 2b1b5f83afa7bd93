/*
 * Reads the working directory through the error-code overload, so a directory deleted under the
 * process gives empty text, not an exception.
 */
#include "aux_bins/lorekeep/current_dir.h"

#include <filesystem>
#include <system_error>

#include "base/utf8.h"

namespace lorekeep {

std::string current_dir_text() {
  std::error_code error;
  auto cwd = std::filesystem::current_path(error);
  if (error) return {};
  return base::utf8_lossy(cwd.native());
}

}  // namespace lorekeep
