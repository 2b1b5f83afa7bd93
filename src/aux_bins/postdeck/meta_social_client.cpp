#include "meta_social_client.h"

#include "mcp/secrets.h"
#include "media_type.h"
#include "platform/graph_api.h"

namespace postdeck {
namespace {

constexpr const char* kAccessToken = "access_token";

const std::string* find_access_token(const Params& params) {
  for (const auto& [name, value] : params) {
    if (name == kAccessToken) return &value;
  }
  return nullptr;
}

using platform::graph::FailureKind;

using platform::graph::kBaseUrlRefused;

// How a failed exchange reads for postdeck's users: the shared words, but an
// answer too large is one that could not be read.
std::string failure_text(const platform::graph::Failure& failure) {
  if (failure.kind == FailureKind::too_large) return "no se pudo leer la respuesta de Meta: supera el límite de 16 MiB";
  return platform::graph::shared_failure_text(failure);
}

// postdeck: JSON without an error object on a status outside 2xx is a failure.
constexpr auto kNonSuccessJson = platform::graph::NonSuccessJson::failure;

}  // namespace

HttpMetaSocial::HttpMetaSocial(std::optional<std::string> user_token)
    : user_token_(std::move(user_token)), root_(platform::graph::versioned_root()) {
  if (user_token_) mcp::remember_secret(*user_token_);
}

std::expected<std::string, std::string> HttpMetaSocial::endpoint(const std::string& path) const {
  if (!user_token_) return std::unexpected(std::string(kNotConnected));
  if (!root_) return std::unexpected(std::string(kBaseUrlRefused));
  return *root_ + path;
}

GraphResult HttpMetaSocial::request(HttpMethod method, const std::string& path, const Params& params) {
  auto url = endpoint(path);
  if (!url) return std::unexpected(url.error());
  Params query = params;
  if (find_access_token(query) == nullptr) query.emplace_back(kAccessToken, *user_token_);

  platform::HttpRequest http_request;
  http_request.method = method == HttpMethod::Post ? "POST" : "GET";
  http_request.url = *url + "?" + platform::form_urlencode_pairs(query);
  return send(http_request);
}

GraphResult HttpMetaSocial::post_file(const std::string& path, const UploadFile& file, const Params& fields) {
  auto url = endpoint(path);
  if (!url) return std::unexpected(url.error());
  if (auto invalid = media_type_error(file.content_type)) {
    return std::unexpected("tipo de imagen inválido: " + *invalid);
  }
  const std::string* given_token = find_access_token(fields);
  const std::string token_used = given_token != nullptr ? *given_token : *user_token_;

  platform::HttpRequest http_request;
  http_request.method = "POST";
  http_request.url = *url;
  http_request.parts.push_back({"source", file.bytes, true, file.file_name, file.content_type});
  http_request.parts.push_back({kAccessToken, token_used, false, "", ""});
  for (const auto& [name, value] : fields) {
    if (name != kAccessToken) http_request.parts.push_back({name, value, false, "", ""});
  }
  return send(http_request);
}

// Graph error messages are passed on as they are; one that echoes a token is
// cleaned where every tool result leaves the process (mcp::scrub_secrets).
GraphResult HttpMetaSocial::send(const platform::HttpRequest& request) {
  return platform::graph::worded(platform::graph::exchange(http_, request, kNonSuccessJson), failure_text);
}

GraphResult extract_data(std::string_view body, std::uint16_t status) {
  return platform::graph::worded(platform::graph::decode_answer(body, status, kNonSuccessJson), failure_text);
}

}  // namespace postdeck
