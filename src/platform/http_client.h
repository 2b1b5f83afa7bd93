#pragma once
// A small synchronous HTTP client over libcurl, with one call policy for every
// peer: each exchange runs to completion before it returns, nothing is
// retried, no redirect is followed (a 3xx is an answer like any other, so a
// token can never travel on to the address a peer names), and no overall
// time-out is set. Reads share kept-alive connections; any other request
// (a write) goes out on a connection of its own that is neither reused nor
// kept, because libcurl sends a request a second time by itself only when it
// went over a reused connection that died before the answer began. Two guards
// keep a hostile peer from taking the process down with it: an answer's
// decoded body may hold at most kMaxResponseBody bytes, and an exchange in
// which no byte moves for the stall time is given up (see
// network_stall_seconds).
//
// A write whose answer is lost may still have been carried out: when every
// byte of such a request went out and then no complete answer came back, the
// failure says that its outcome is unknown (HttpFailure::outcome_unknown), so
// that each server can tell its users to check before they try again. A
// failure before the last byte went out (refused, name resolution, TLS, a peer
// that stopped reading) never says so.
//
// No exception crosses libcurl's C frames: a callback catches what its C++
// body throws (running out of memory while the body grows) and ends the
// exchange; perform() throws it again once libcurl has returned, unless the
// outcome is unknown, which is then the failure it reports.
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// 16 MiB of decoded body (after gzip or deflate): far above any answer we
// ask for, and small enough that a compressed "bomb" cannot exhaust memory.
// The cap bounds the text only: what the JSON value read from it may hold is
// bounded by the reader (base::json_value_budget, ten times the text plus 2 MiB).
inline constexpr std::size_t kMaxResponseBody = 16u * 1024u * 1024u;

// Seconds without a single byte moving (sent or received) after which an
// exchange is given up: $HALVORA_NETWORK_STALL_SECONDS when it is a positive
// decimal integer, else 120. Read on every exchange.
long network_stall_seconds();

struct HttpHeader {
  std::string name;
  std::string value;
};

// One part of a multipart/form-data body; parts are sent in list order.
struct MultipartPart {
  std::string name;
  std::string value;  // text value, or the file bytes when is_file
  bool is_file = false;
  std::string file_name;     // only for files
  std::string content_type;  // only for files
};

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;                  // sent as is for POST (may be empty)
  std::vector<MultipartPart> parts;  // when not empty, POST as multipart/form-data
};

struct HttpResponse {
  long status = 0;
  std::string body;  // decoded bytes, at most kMaxResponseBody
};

enum class HttpFailureKind {
  connect,         // no answer arrived: refused, reset, not HTTP, TLS, ...
  body_broke_off,  // a status line had arrived, then the body failed
  too_large,       // the decoded body passed kMaxResponseBody; reading stopped there
  stalled,         // no byte moved for network_stall_seconds()
};

struct HttpFailure {
  HttpFailureKind kind = HttpFailureKind::connect;
  // libcurl's description; never the URL itself. Each server words the
  // too_large and stalled kinds itself, in its own language, and so an
  // unknown outcome.
  std::string description;
  // A request with an effect (anything but a read) was sent in full, and no
  // complete answer came back: the peer may have carried it out.
  bool outcome_unknown = false;
};

struct HttpClientOptions {
  // The usual proxy variables (https_proxy, no_proxy, ...) apply; a loopback
  // peer such as the broker turns this off.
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

  // False when the underlying handle could not be created.
  [[nodiscard]] bool valid() const;

  std::expected<HttpResponse, HttpFailure> perform(const HttpRequest& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
