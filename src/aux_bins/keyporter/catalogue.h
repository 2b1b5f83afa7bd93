#pragma once
#include <nlohmann/json.hpp>

namespace keyporter {

// The four tool descriptors, in listing order.
nlohmann::json tool_definitions();

}  // namespace keyporter
