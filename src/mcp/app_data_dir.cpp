/*
 * Finds the per-user directory for application data, trying environment variables first and the
 * password database last. app_data_dir appends the application identifier to the platform's base
 * directory, which comes from home_dir unless XDG_DATA_HOME decides it. An empty optional from a
 * step passes straight up to the caller. The help tables depend on the same platform condition as
 * the lookup, so the two must change together.
 */
#include "mcp/app_data_dir.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace mcp {
namespace {

std::optional<std::filesystem::path> home_from_password_database() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit; 4096 bytes is then the first try.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  for (;;) {
    int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit. From 4096 bytes, eight doublings reach 1 MiB, and an
    // ERANGE at that size falls through to the failure return.
    if (rc == ERANGE && buffer.size() < (1U << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // A user without an entry gives rc 0 and a null result, so testing rc alone would not do.
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
      return std::nullopt;
    }
    // pw_dir points into buffer, so the path has to copy it before the function returns.
    return std::filesystem::path(found->pw_dir);
  }
}

// Platform part: where per-user application data lives.
std::optional<std::filesystem::path> user_data_dir() {
#if defined(__APPLE__)
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / "Library" / "Application Support";
#else
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative or empty value counts as unset and leads to the home directory.
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
#endif
}

constexpr DataDirVariable kHome{"HOME", "home directory (when unset or empty: the password database entry)"};
#if defined(__APPLE__)
constexpr DataDirVariable kDataDirVariables[] = {kHome};
constexpr const char* kDataDirRule = "$HOME/Library/Application Support";
#else
constexpr DataDirVariable kDataDirVariables[] = {
    kHome, {"XDG_DATA_HOME", "per-user data directory, absolute paths only (default: $HOME/.local/share)"}};
constexpr const char* kDataDirRule = "$XDG_DATA_HOME (an absolute path), else $HOME/.local/share";
#endif

}  // namespace

std::span<const DataDirVariable> app_data_dir_variables() { return kDataDirVariables; }

const char* app_data_dir_rule() { return kDataDirRule; }

std::optional<std::filesystem::path> home_dir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home);
  return home_from_password_database();
}

std::optional<std::filesystem::path> app_data_dir() {
  auto base = user_data_dir();
  if (!base) return std::nullopt;
  return *base / kApplicationId;
}

}  // namespace mcp
