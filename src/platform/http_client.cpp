#include "platform/http_client.h"

#include <cstring>
#include <mutex>

#include <curl/curl.h>

namespace platform {
namespace {

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t append_body(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  body->append(data, size * count);
  return size * count;
}

struct HeaderList {
  curl_slist* list = nullptr;
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

struct Mime {
  curl_mime* mime = nullptr;
  Mime() = default;
  Mime(const Mime&) = delete;
  Mime& operator=(const Mime&) = delete;
  ~Mime() { curl_mime_free(mime); }
};

}  // namespace

struct HttpClient::Impl {
  CURL* handle = nullptr;
  HttpClientOptions options;
  ~Impl() {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
};

HttpClient::HttpClient(HttpClientOptions options) : impl_(std::make_unique<Impl>()) {
  global_init_once();
  impl_->options = options;
  impl_->handle = curl_easy_init();
}

HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

bool HttpClient::valid() const { return impl_ && impl_->handle != nullptr; }

std::expected<HttpResponse, HttpFailure> HttpClient::perform(const HttpRequest& request) {
  if (!valid()) return std::unexpected(HttpFailure{false, "could not create an HTTP handle"});
  CURL* h = impl_->handle;
  curl_easy_reset(h);  // one handle (and its connection cache) for many requests

  char error_buffer[CURL_ERROR_SIZE] = {};
  HttpResponse response;
  HeaderList headers;
  Mime mime;

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  if (impl_->options.follow_redirects) {
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  if (!impl_->options.use_environment_proxy) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");

  for (const auto& header : request.headers) headers.add(header.name + ": " + header.value);

  if (request.method == "POST") {
    if (!request.parts.empty()) {
      mime.mime = curl_mime_init(h);
      for (const auto& part : request.parts) {
        curl_mimepart* p = curl_mime_addpart(mime.mime);
        curl_mime_name(p, part.name.c_str());
        curl_mime_data(p, part.value.data(), part.value.size());
        if (part.is_file) {
          curl_mime_filename(p, part.file_name.c_str());
          curl_mime_type(p, part.content_type.c_str());
        }
      }
      curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.mime);
    } else {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    headers.add("Expect:");  // send bodies at once, without waiting for "100 Continue"
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  if (headers.list != nullptr) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);

  CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
  if (code != CURLE_OK) {
    std::string description = curl_easy_strerror(code);
    if (error_buffer[0] != '\0') description += std::string(": ") + error_buffer;
    return std::unexpected(HttpFailure{status > 0, std::move(description)});
  }
  response.status = status;
  return response;
}

std::string scrub_secret(std::string text, const std::string& secret) {
  // A credential is never this short; replacing a few letters would garble
  // ordinary words of the message ("tok" inside "token inválido").
  constexpr std::size_t kShortestSecret = 8;
  if (secret.size() < kShortestSecret) return text;
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), "***");
    at += 3;
  }
  return text;
}

}  // namespace platform
