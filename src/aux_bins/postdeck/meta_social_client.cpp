#include "meta_social_client.h"

#include <limits>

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

// libcurl never puts the URL in its descriptions, and Meta's error messages
// should not hold a token; tokens are scrubbed anyway so that neither the user
// token nor a Page token can leak through one.
std::string scrubbed(std::string description, const std::string& token_used,
                     const std::optional<std::string>& user_token) {
  description = platform::scrub_secret(std::move(description), token_used);
  if (user_token) description = platform::scrub_secret(std::move(description), *user_token);
  return description;
}

}  // namespace

HttpMetaSocial::HttpMetaSocial(std::optional<std::string> user_token)
    : user_token_(std::move(user_token)), base_url_(platform::graph_api_base_url()) {}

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
  const std::string token_used = *find_access_token(query);

  platform::HttpRequest http_request;
  http_request.method = method == HttpMethod::Post ? "POST" : "GET";
  http_request.url = *url + "?" + platform::form_urlencode_pairs(query);
  return send(http_request, token_used);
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
  return send(http_request, token_used);
}

GraphResult HttpMetaSocial::send(const platform::HttpRequest& request, const std::string& token_used) {
  auto response = http_.perform(request);
  if (!response) {
    std::string description = scrubbed(response.error().description, token_used, user_token_);
    if (response.error().while_reading_body) {
      return std::unexpected("no se pudo leer la respuesta de Meta: " + description);
    }
    return std::unexpected("no se pudo conectar con Meta: " + description);
  }
  long status = response->status;
  if (status < 0 || status > std::numeric_limits<std::uint16_t>::max()) status = 0;
  GraphResult result = extract_data(mcp::utf8_lossy(response->body), static_cast<std::uint16_t>(status));
  // Graph error messages are passed on; one that echoes a token must not carry it out.
  if (!result) return std::unexpected(scrubbed(std::move(result.error()), token_used, user_token_));
  return result;
}

}  // namespace postdeck
