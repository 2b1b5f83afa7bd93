#include "platform/http_client.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "base/diag_log.h"

namespace platform {
namespace {

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Clock = std::chrono::steady_clock;

// How much of a request has gone out: the bytes libcurl handed to the
// connection, in order (its debug callback reports each byte sent once, as
// head or as body, whichever way a version splits them), and where the head
// ends (its first blank line). Only the head is looked at, four bytes at a
// time; the bytes themselves are never kept.
struct SentRequest {
  std::uint64_t bytes = 0;
  std::uint64_t head_end = 0;  // bytes up to and including the blank line; 0 until it went out
  std::uint32_t last_four = 0;

  void add(const char* data, size_t n) noexcept {
    for (size_t i = 0; i < n && head_end == 0; ++i) {
      last_four = (last_four << 8) | static_cast<unsigned char>(data[i]);
      if (last_four == 0x0D0A0D0Au) head_end = bytes + i + 1;
    }
    bytes += n;
  }

  // The head and `body_size` bytes of body went out.
  [[nodiscard]] bool complete(std::uint64_t body_size) const { return head_end > 0 && bytes - head_end >= body_size; }
};

// What one exchange has received so far, and when a byte last moved.
struct Transfer {
  std::string body;
  bool too_large = false;
  bool stalled = false;
  Clock::duration stall_time{};
  Clock::time_point last_activity = Clock::now();
  curl_off_t downloaded = 0;
  curl_off_t uploaded = 0;
  SentRequest sent;            // counted for a request with an effect only
  std::exception_ptr failure;  // what a callback threw; it ended the exchange

  void moved() noexcept { last_activity = Clock::now(); }
};

// Runs a callback's body so that nothing it throws reaches libcurl's C
// frames: the exception is kept in the transfer and `stop` goes back to
// libcurl, which ends the exchange; perform() takes it up from there.
template <class Result, class Body>
Result guarded(Transfer& transfer, Result stop, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    transfer.failure = std::current_exception();
    return stop;
  }
}

// Stops at the limit instead of growing: returning less than was offered
// makes libcurl end the exchange with CURLE_WRITE_ERROR. So does running out
// of memory while the body grows.
size_t append_body(char* data, size_t size, size_t count, void* user) noexcept {
  auto& transfer = *static_cast<Transfer*>(user);
  return guarded(transfer, size_t{0}, [&] {
    const size_t n = size * count;
    transfer.moved();
    if (n > kMaxResponseBody - transfer.body.size()) {
      transfer.too_large = true;
      return size_t{0};
    }
    transfer.body.append(data, n);
    return n;
  });
}

size_t note_header(char* /*data*/, size_t size, size_t count, void* user) noexcept {
  auto& transfer = *static_cast<Transfer*>(user);
  return guarded(transfer, size_t{0}, [&] {
    transfer.moved();
    return size * count;
  });
}

// Called by libcurl at least about once a second while it waits. Only the
// time since the last byte counts, not an average rate: a peer that drips
// slowly but steadily is never cut off.
int watch_progress(void* user, curl_off_t /*dltotal*/, curl_off_t dlnow, curl_off_t /*ultotal*/,
                   curl_off_t ulnow) noexcept {
  auto& transfer = *static_cast<Transfer*>(user);
  return guarded(transfer, 1, [&] {
    if (dlnow != transfer.downloaded || ulnow != transfer.uploaded) {
      transfer.downloaded = dlnow;
      transfer.uploaded = ulnow;
      transfer.moved();
      return 0;
    }
    if (Clock::now() - transfer.last_activity < transfer.stall_time) return 0;
    transfer.stalled = true;
    return 1;  // CURLE_ABORTED_BY_CALLBACK
  });
}

// libcurl's debug callback, on for a request with an effect: it counts what
// went out. Counting cannot fail, so nothing here can throw.
int count_sent(CURL* /*handle*/, curl_infotype type, char* data, size_t size, void* user) noexcept {
  if (type == CURLINFO_HEADER_OUT || type == CURLINFO_DATA_OUT) static_cast<Transfer*>(user)->sent.add(data, size);
  return 0;
}

// Whether the whole request went out: its head, then as many bytes of body
// as libcurl announced (a multipart body's size is libcurl's to work out).
bool sent_in_full(CURL* h, const HttpRequest& request, const SentRequest& sent) {
  curl_off_t body_size = -1;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &body_size) != CURLE_OK || body_size < 0) {
    body_size = request.parts.empty() ? static_cast<curl_off_t>(request.body.size()) : 0;
  }
  return sent.complete(static_cast<std::uint64_t>(body_size));
}

struct FreeHeaders {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct FreeMime {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using HeaderList = std::unique_ptr<curl_slist, FreeHeaders>;
using Mime = std::unique_ptr<curl_mime, FreeMime>;

// curl_slist_append gives the list's head, or nothing (the list unchanged)
// when it runs out of memory.
void add_header(HeaderList& list, const std::string& line) {
  if (curl_slist* head = curl_slist_append(list.get(), line.c_str())) {
    (void)list.release();
    list.reset(head);
  }
}

// A request that may change something at the peer (anything but a read)
// must reach it at most once. libcurl sends a request a second time, on a
// fresh connection, when a reused connection dies before any answer byte
// arrives; by then the peer may have carried the first one out. So such a
// request never goes over a reused connection, and its own connection is not
// kept for another: the only retry libcurl knows then has nothing to act on.
bool may_reuse_connection(std::string_view method) { return method == "GET" || method == "HEAD"; }

// The diagnostic log's view of one exchange: where it went (never the query
// string, which may carry a token), how it ended, its size and time, and
// whether it rode on an open connection; never a byte of either body.
void log_exchange(CURL* h, const HttpRequest& request, CURLcode code, long status, const Transfer& transfer,
                  const char* error_buffer, bool outcome_unknown) {
  namespace diag = base::diag;
  curl_off_t total_us = 0;
  curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &total_us);
  long new_connections = 0;
  curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &new_connections);
  const std::string_view path = diag::url_path(request.url);
  std::vector<diag::Field> fields = {{"method", request.method}, {"host", diag::url_host(request.url)}, {"path", path}};
  if (status > 0) fields.emplace_back("status", status);
  fields.emplace_back("bytes", transfer.body.size());
  fields.emplace_back("ms", diag::milliseconds(std::chrono::microseconds(total_us)));
  if (status > 0) fields.emplace_back("connection", new_connections > 0 ? "new" : "reused");
  if (code != CURLE_OK) {
    std::string description = curl_easy_strerror(code);
    if (error_buffer[0] != '\0') description += std::string(": ") + error_buffer;
    fields.emplace_back("error", std::move(description));
  }
  if (outcome_unknown) fields.emplace_back("outcome", "unknown");
  diag::write("http", fields);

  if (transfer.too_large) {
    diag::write("refused", {{"reason", "answer-over-limit"}, {"limit_bytes", kMaxResponseBody}, {"path", path}});
  }
  if (transfer.stalled) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(transfer.stall_time).count();
    diag::write("refused", {{"reason", "stalled-peer"}, {"seconds", seconds}, {"path", path}});
  }
  char* location = nullptr;
  if (code == CURLE_OK && status >= 300 && status <= 399 &&
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
    diag::write("refused", {{"reason", "redirect-not-followed"}, {"status", status}, {"path", path}});
  }
}

}  // namespace

struct HttpClient::Impl {
  CURL* handle = nullptr;
  HttpClientOptions options;
  ~Impl() {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
};

long network_stall_seconds() {
  constexpr long kDefault = 120;
  constexpr long kLongest = 10L * 365 * 24 * 3600;  // beyond ten years it is no longer a stall time
  const char* value = std::getenv("HALVORA_NETWORK_STALL_SECONDS");
  if (value == nullptr || *value == '\0') return kDefault;
  long seconds = 0;
  for (char c : std::string_view(value)) {
    if (c < '0' || c > '9') return kDefault;
    seconds = seconds * 10 + (c - '0');
    if (seconds > kLongest) return kDefault;
  }
  return seconds > 0 ? seconds : kDefault;
}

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
  if (!valid()) return std::unexpected(HttpFailure{HttpFailureKind::connect, "could not create an HTTP handle"});
  CURL* h = impl_->handle;
  curl_easy_reset(h);  // one handle (and its connection cache, for reads) for many requests

  char error_buffer[CURL_ERROR_SIZE] = {};
  Transfer transfer;
  transfer.stall_time = std::chrono::seconds(network_stall_seconds());
  HeaderList headers;
  Mime mime;

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, note_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, watch_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  // Never follow a redirect: the request carries a token (in the query, a
  // multipart field or a header) meant for this address only.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  if (!impl_->options.use_environment_proxy) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  const bool has_effect = !may_reuse_connection(request.method);
  if (has_effect) {
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    // What went out is counted, so that a lost answer can be told apart
    // from a request that never left in full.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, count_sent);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  }

  for (const auto& header : request.headers) add_header(headers, header.name + ": " + header.value);

  if (request.method == "POST") {
    if (!request.parts.empty()) {
      mime.reset(curl_mime_init(h));
      for (const auto& part : request.parts) {
        curl_mimepart* p = curl_mime_addpart(mime.get());
        curl_mime_name(p, part.name.c_str());
        curl_mime_data(p, part.value.data(), part.value.size());
        if (part.is_file) {
          curl_mime_filename(p, part.file_name.c_str());
          curl_mime_type(p, part.content_type.c_str());
        }
      }
      curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    } else {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    add_header(headers, "Expect:");  // send bodies at once, without waiting for "100 Continue"
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  const bool outcome_unknown = code != CURLE_OK && has_effect && sent_in_full(h, request, transfer.sent);
  if (base::diag::enabled()) log_exchange(h, request, code, status, transfer, error_buffer, outcome_unknown);
  // Nothing set here may be used after this call: closing a connection later
  // would otherwise report to a transfer that no longer exists.
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, nullptr);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, nullptr);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
  // What a callback threw (out of memory) is thrown again here, past
  // libcurl's frames, unless the request may have been carried out: that is
  // what the caller must hear first.
  if (transfer.failure && !outcome_unknown) std::rethrow_exception(transfer.failure);
  if (code != CURLE_OK) {
    std::string description = curl_easy_strerror(code);
    if (error_buffer[0] != '\0') description += std::string(": ") + error_buffer;
    HttpFailureKind kind = status > 0 ? HttpFailureKind::body_broke_off : HttpFailureKind::connect;
    if (transfer.stalled) kind = HttpFailureKind::stalled;
    if (transfer.too_large) kind = HttpFailureKind::too_large;
    return std::unexpected(HttpFailure{kind, std::move(description), outcome_unknown});
  }
  return HttpResponse{status, std::move(transfer.body)};
}

}  // namespace platform
