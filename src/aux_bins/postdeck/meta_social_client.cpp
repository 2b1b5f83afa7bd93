#include "meta_social_client.h"

#include "mcp/secrets.h"
#include "media_type.h"
#include "platform/graph_api.h"
#include "platform/http_client.h"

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

// How a failed exchange reads for postdeck's users: the shared words, but an
// answer too large is one that could not be read.
std::string failure_text(const platform::graph::Failure& failure) {
  if (failure.kind == FailureKind::too_large) {
    return platform::graph::with_outcome("no se pudo leer la respuesta de Meta: supera el límite de 16 MiB", failure);
  }
  return platform::graph::shared_failure_text(failure);
}

// Where postdeck parts from spendwatch: JSON without an error object on a
// status outside 2xx is a failure.
constexpr platform::graph::AnswerPolicy kAnswers{platform::graph::NonSuccessJson::failure, failure_text};

}  // namespace

HttpMetaSocial::HttpMetaSocial(std::optional<std::string> user_token)
    : graph_(std::move(user_token), kNotConnected, kAnswers) {
  if (graph_.token()) mcp::remember_secret(*graph_.token());
}

GraphResult HttpMetaSocial::request(Method method, const GraphPath& path, const Params& params) {
  // The user token goes only where the caller gave none (a Page token).
  return graph_.request(method, path, params);
}

GraphResult HttpMetaSocial::post_file(const GraphPath& path, const UploadFile& file, const Params& fields) {
  auto endpoint = graph_.endpoint();
  if (!endpoint) return std::unexpected(endpoint.error());
  if (auto invalid = media_type_error(file.content_type)) {
    return std::unexpected("tipo de imagen inválido: " + *invalid);
  }
  const std::string* given_token = find_access_token(fields);
  const std::string token_used = given_token != nullptr ? *given_token : endpoint->token;

  platform::HttpRequest http_request;
  http_request.method = platform::graph::method_name(Method::post);
  http_request.url = endpoint->root + path.text();
  http_request.parts.push_back({"source", file.bytes, true, file.file_name, file.content_type});
  http_request.parts.push_back({kAccessToken, token_used, false, "", ""});
  for (const auto& [name, value] : fields) {
    if (name != kAccessToken) http_request.parts.push_back({name, value, false, "", ""});
  }
  return graph_.send(http_request);
}

}  // namespace postdeck
