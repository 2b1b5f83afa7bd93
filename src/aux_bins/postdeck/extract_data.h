#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace postdeck {

using GraphResult = std::expected<nlohmann::json, std::string>;

// Turns a Graph answer into its JSON value or a one-line Spanish error.
// A Graph error object wins over the status (Meta sometimes sends it with 200);
// an empty 2xx body is JSON null.
GraphResult extract_data(std::string_view body, std::uint16_t status);

}  // namespace postdeck
