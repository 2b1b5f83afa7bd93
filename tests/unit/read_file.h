#pragma once
#include <filesystem>
#include <string>

namespace testing_support {

// The whole file as bytes; empty if it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace testing_support
