#pragma once
// How a project key is formed: the canonical path of the project's directory,
// or the caller's own key when it names no existing path.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace lorekeep {

// Canonical absolute path (symbolic links followed) as UTF-8 text, non-UTF-8
// bytes replaced by U+FFFD; the input unchanged when it names no path.
std::string project_id_for_path(std::string_view path);

// From the "projectId" argument when it is a non-blank string, else from the
// current working directory.
std::string resolve_project_id(const nlohmann::json& arguments);

}  // namespace lorekeep
