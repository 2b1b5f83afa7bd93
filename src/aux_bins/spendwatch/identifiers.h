#pragma once
// Ids that travel inside Graph paths and parameters.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/text_or.h"
#include "platform/path_segment.h"

namespace spendwatch {

// The one rule for ids in Graph paths, shared with postdeck: identifier
// characters, and never "." or "..".
using platform::is_identifier;

// Trimmed text when it begins with "act_" (exactly, lower case), else "act_" + trimmed text.
std::string normalize_ad_account_id(std::string_view text);

// The "id" member of a create answer when it is a non-empty identifier text
// (used unchanged), else "Meta no devolvió un id válido para {what}".
base::TextOr response_id(const nlohmann::json& answer, std::string_view what);

}  // namespace spendwatch
