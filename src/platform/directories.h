#pragma once
#include <expected>
#include <filesystem>

namespace platform {

// Creates the directory and every missing ancestor (0777 before the umask)
// with mkdir itself, so that a failure is the system's own error number on
// every platform and C++ library: ENOTDIR when a file stands where an
// ancestor belongs, EEXIST when something other than a directory holds the
// name itself. An existing directory, or one another process creates
// meanwhile, is fine.
std::expected<void, int> make_directories(const std::filesystem::path& dir);

}  // namespace platform
