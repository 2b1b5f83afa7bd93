#pragma once
// The one result type for "a text, or why not": the value on success (a
// report, an id, a permalink, a broker's answer, …), else a one-line error
// text for the user.
#include <expected>
#include <string>

namespace base {

using TextOr = std::expected<std::string, std::string>;

}  // namespace base
