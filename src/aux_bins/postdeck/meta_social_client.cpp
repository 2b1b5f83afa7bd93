#include "meta_social_client.h"

#include <limits>

#include "mcp/secrets.h"
#include "mcp/utf8.h"
#include "media_type.h"
#include "platform/graph_base_url.h"

namespace postdeck {
namespace {

constexpr const char* kAccessToken = "access_token";

const std::string* find_access_token(const Params& params) {
  for (const auto& [name, value] : params) {
    if (name == kAccessToken) return &value;
  }
  return nullptr;
}

// How a failed exchange reads, in one place. libcurl never puts the URL (and
// with it a token) into its descriptions.
std::string failure_text(const platform::HttpFailure& failure) {
  const std::string unread = "no se pudo leer la respuesta de Meta: ";
  switch (failure.kind) {
    case platform::HttpFailureKind::connect: return "no se pudo conectar con Meta: " + failure.description;
    case platform::HttpFailureKind::body_broke_off: return unread + failure.description;
    case platform::HttpFailureKind::too_large: return unread + "supera el límite de 16 MiB";
    case platform::HttpFailureKind::stalled:
      return "Meta dejó de responder: ningún dato en " + std::to_string(platform::network_stall_seconds()) +
             " s; se abandonó la llamada";
  }
  return failure.description;
}

}  // namespace

HttpMetaSocial::HttpMetaSocial(std::optional<std::string> user_token)
    : user_token_(std::move(user_token)), base_url_(platform::graph_api_base_url()) {
  if (user_token_) mcp::remember_secret(*user_token_);
}

std::expected<std::string, std::string> HttpMetaSocial::endpoint(const std::string& path) const {
  if (!user_token_) return std::unexpected(std::string(kNotConnected));
  if (!base_url_) return std::unexpected(base_url_.error());
  return *base_url_ + "/" + kGraphApiVersion + path;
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
  auto response = http_.perform(request);
  if (!response) return std::unexpected(failure_text(response.error()));
  long status = response->status;
  if (status < 0 || status > std::numeric_limits<std::uint16_t>::max()) status = 0;
  return extract_data(mcp::utf8_lossy(response->body), static_cast<std::uint16_t>(status));
}

}  // namespace postdeck
