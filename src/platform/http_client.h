#pragma once
// A small synchronous HTTP client over libcurl. Each exchange runs to
// completion before it returns; nothing is retried and no time-out is set.
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct HttpHeader {
  std::string name;
  std::string value;
};

// One part of a multipart/form-data body; parts are sent in list order.
struct MultipartPart {
  std::string name;
  std::string value;          // text value, or the file bytes when is_file
  bool is_file = false;
  std::string file_name;      // only for files
  std::string content_type;   // only for files
};

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;                // sent as is for POST (may be empty)
  std::vector<MultipartPart> parts;  // when not empty, POST as multipart/form-data
};

struct HttpResponse {
  long status = 0;
  std::string body;  // raw bytes
};

struct HttpFailure {
  // true when a status line had arrived before the failure (the body broke off)
  bool while_reading_body = false;
  // libcurl's description; never the URL itself
  std::string description;
};

struct HttpClientOptions {
  bool follow_redirects = true;
  bool use_environment_proxy = true;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Empty when the underlying handle could not be created.
  [[nodiscard]] bool valid() const;

  std::expected<HttpResponse, HttpFailure> perform(const HttpRequest& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Replaces every occurrence of `secret` in `text` with "***" (a second guard
// so that a token can never travel inside an error description). Secrets
// shorter than 8 bytes are left alone: no real credential is that short.
std::string scrub_secret(std::string text, const std::string& secret);

}  // namespace platform
