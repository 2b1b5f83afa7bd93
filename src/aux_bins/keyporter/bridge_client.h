#pragma once
// Authenticated calls to the desktop application's secret broker. Every call
// locates the broker anew and uses an HTTP client of its own.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/text_or.h"
#include "platform/http_client.h"

namespace keyporter {

inline constexpr const char* kBrokerRejected = "Halvora broker rejected request";

// One GET of `path` (starting with "/", may carry a query).
base::TextOr bridge_get(std::string_view path);

// One POST of `body` as compact JSON to `path`; the value is sent whole,
// whatever its JSON type.
base::TextOr bridge_post(std::string_view path, const nlohmann::json& body);

// What a broker reply means: the whole body is one JSON value whatever the
// status; 2xx is the answer, anything else a refusal with the reply's
// "error" text when it has one.
std::expected<nlohmann::json, std::string> broker_answer(const platform::HttpResponse& response);

}  // namespace keyporter
