#include "meta_social_client.h"

#include <nlohmann/json.hpp>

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

constexpr const char* kBaseUrlRefused =
    "HALVORA_GRAPH_API_BASE_URL no es válida: debe ser una URL https:// (o http:// hacia 127.0.0.1, "
    "localhost o [::1])";

// How a failed exchange reads for postdeck's users. libcurl never puts the
// URL (and with it a token) into its descriptions.
std::string failure_text(const platform::graph::Failure& failure) {
  const std::string status = std::to_string(failure.status);
  const std::string unread = "no se pudo leer la respuesta de Meta: ";
  switch (failure.kind) {
    case FailureKind::connect: return "no se pudo conectar con Meta: " + failure.detail.value_or("");
    case FailureKind::body_broke_off: return unread + failure.detail.value_or("");
    case FailureKind::too_large: return unread + "supera el límite de 16 MiB";
    case FailureKind::stalled:
      return "Meta dejó de responder: ningún dato en " + std::to_string(platform::network_stall_seconds()) +
             " s; se abandonó la llamada";
    case FailureKind::empty_body: return "Meta respondió vacío (HTTP " + status + ")";
    case FailureKind::not_json: return "respuesta inesperada de Meta (HTTP " + status + ")";
    case FailureKind::http_status: return "Meta respondió con un error HTTP " + status;
    case FailureKind::graph_error: break;
  }
  std::string message = failure.detail.value_or("error desconocido");
  if (failure.status == 401 || failure.status == 403) return "token inválido, expirado o sin permisos: " + message;
  return message;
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
