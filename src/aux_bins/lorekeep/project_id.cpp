#include "aux_bins/lorekeep/project_id.h"

#include <filesystem>
#include <system_error>

#include "aux_bins/lorekeep/current_dir.h"
#include "base/utf8.h"
#include "mcp/arguments.h"

namespace lorekeep {

std::string project_id_for_path(std::string_view path) {
  // The file system would silently cut a path at a NUL byte and resolve a
  // different directory: such a key names no path and is kept as it is.
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::string(path);
  std::error_code error;
  auto canonical = std::filesystem::canonical(std::filesystem::path(path), error);
  if (error) return std::string(path);
  return base::utf8_lossy(canonical.native());
}

std::string resolve_project_id(const nlohmann::json& arguments) {
  const std::string* key = mcp::string_argument(arguments, "projectId");
  if (key != nullptr && !base::trim_unicode_white_space(*key).empty()) return project_id_for_path(*key);
  return project_id_for_path(current_dir_text());
}

}  // namespace lorekeep
