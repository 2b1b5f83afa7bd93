#pragma once
#include <nlohmann/json.hpp>

namespace lorekeep {

// The four tool descriptors, in listing order.
nlohmann::json tool_definitions();

}  // namespace lorekeep
