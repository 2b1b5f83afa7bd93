#pragma once
// The two file-system steps of writing the wiki; errors are the system's text
// followed by the error number, e.g. "Is a directory (os error 21)".
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace memory {

// Creates the directory and every missing ancestor (0777 before the umask);
// an existing directory is fine.
std::expected<void, std::string> create_dir_all(const std::filesystem::path& dir);

// Creates or truncates the file and writes the whole text.
std::expected<void, std::string> write_whole_file(const std::filesystem::path& file, std::string_view text);

}  // namespace memory
