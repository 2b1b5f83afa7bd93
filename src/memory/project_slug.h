#pragma once
// Where a project's wiki lives: a directory name made from the project key.
#include <filesystem>
#include <string>
#include <string_view>

namespace memory {

// Every byte that is not an ASCII letter, digit, '-' or '_' becomes '-' (one
// per character, runs kept), leading and trailing '-' are dropped, and an
// empty result is "default". Only [A-Za-z0-9_-] survive, so a slug can never
// climb out of the wiki root.
std::string project_slug(std::string_view project_key);

// {app data dir}/memory/wiki/{slug}
std::filesystem::path wiki_dir_for(const std::filesystem::path& app_data_dir, std::string_view project_key);

}  // namespace memory
