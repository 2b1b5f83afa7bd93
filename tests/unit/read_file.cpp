/*
 * Copies a whole file, opened in binary mode, through a string stream into a string.
 */
#include "read_file.h"

#include <fstream>
#include <sstream>

namespace testing_support {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support
