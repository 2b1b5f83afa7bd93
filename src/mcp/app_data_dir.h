#pragma once
#include <filesystem>
#include <optional>

namespace mcp {

// Reverse-DNS identifier of the desktop application; the same in all four programs.
inline constexpr const char* kApplicationId = "com.halvora.desktop";

// The user's home directory: $HOME when set and not empty, else the password
// database entry of the real user id; nothing when neither gives a path.
std::optional<std::filesystem::path> home_dir();

// The per-user data directory of the platform joined with kApplicationId.
// Never created or checked here: callers only build paths in it.
std::optional<std::filesystem::path> app_data_dir();

}  // namespace mcp
