#pragma once
#include <string>

namespace lorekeep {

// The process's working directory as UTF-8 text (bytes that are not UTF-8
// become U+FFFD), or the empty text when it cannot be read.
std::string current_dir_text();

}  // namespace lorekeep
