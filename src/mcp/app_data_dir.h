#pragma once
#include <filesystem>
#include <optional>
#include <span>

namespace mcp {

// Reverse-DNS identifier of the desktop application; the same in all four programs.
inline constexpr const char* kApplicationId = "com.halvora.desktop";

// The user's home directory: $HOME when set and not empty, else the password
// database entry of the real user id; nothing when neither gives a path.
std::optional<std::filesystem::path> home_dir();

// The per-user data directory of the platform joined with kApplicationId.
// Never created or checked here: callers only build paths in it.
std::optional<std::filesystem::path> app_data_dir();

// What app_data_dir reads on this platform, for `--help`: the variables with
// their meaning, and the per-user data directory in words.
struct DataDirVariable {
  const char* name;
  const char* meaning;
};
std::span<const DataDirVariable> app_data_dir_variables();
const char* app_data_dir_rule();

}  // namespace mcp
