// request_secret_authorization and request_with_secret: the arguments posted
// to the broker whole; the two differ only in the route.
#include <expected>
#include <string>
#include <string_view>

#include "aux_bins/keyporter/bridge_client.h"
#include "aux_bins/keyporter/tools.h"

namespace keyporter {
namespace {

mcp::ToolResult forward(std::string_view tool, std::string_view route, const Forwarded& call) {
  return broker_result(tool, bridge_post(route, *call.arguments));
}

}  // namespace

std::expected<Forwarded, std::string> forwarded_inputs(const nlohmann::json& arguments) {
  return Forwarded{&arguments};
}

mcp::ToolResult request_secret_authorization(const Forwarded& call) {
  return forward("request_secret_authorization", "/approval-request", call);
}

mcp::ToolResult request_with_secret(const Forwarded& call) { return forward("request_with_secret", "/request", call); }

}  // namespace keyporter
