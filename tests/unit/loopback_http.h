#pragma once
// A scripted HTTP stand-in on 127.0.0.1 for client tests that run in the test
// process: one thread accepts connections on a port the kernel chose, reads
// one request per connection, records it (method, path, raw query, headers,
// body) and answers from the script, then closes the connection.
//
// Replies are scripted per (method, path): a queue used in order whose last
// reply repeats. Unscripted requests get 404 with a JSON error body. A request
// is recorded before its reply is written, so once a synchronous client call
// has returned, its request is in requests().
//
// The listening socket is bound in the constructor, before any client call;
// the destructor wakes the thread through a pipe and joins it. Nothing waits
// on a clock: every read or accept also watches that pipe.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
  int status = 200;
  std::string body;
  HttpHeaders headers;  // Content-Length and Connection are added
  // For misbehaving peers: these bytes are written as they are in place of
  // the reply, then the connection is closed.
  std::optional<std::string> raw;
};

// A JSON body, sent with its content type.
inline HttpReply json_reply(int status, std::string body) {
  return {status, std::move(body), {{"Content-Type", "application/json"}}, std::nullopt};
}

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;    // exactly as sent, "" when none
  HttpHeaders headers;  // in the order sent
  std::string body;

  std::string target() const { return query.empty() ? path : path + "?" + query; }

  // The first header of that name, whatever its case.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key.size() != name.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < key.size() && same; ++i) same = lower(key[i]) == lower(name[i]);
      if (same) return value;
    }
    return std::nullopt;
  }

  // The query as ordered (name, value) pairs, form-decoded ("+" is a space).
  HttpHeaders query_pairs() const {
    HttpHeaders pairs;
    std::size_t at = 0;
    while (at < query.size()) {
      std::size_t end = query.find('&', at);
      if (end == std::string::npos) end = query.size();
      std::string_view pair(query.data() + at, end - at);
      std::size_t eq = pair.find('=');
      pairs.emplace_back(decode(pair.substr(0, eq)), eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1)));
      at = end + 1;
    }
    return pairs;
  }

 private:
  static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

  static bool is_hex(char c) { return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'f'); }

  static std::string decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out += ' ';
      } else if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
        out += static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }
};

// A loopback port that nothing listens on: bound once by the kernel's choice, then closed.
inline int unused_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

class LoopbackHttp {
 public:
  LoopbackHttp() {
    if (::pipe(wake_) != 0) std::abort();
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();  // no loopback socket: nothing in the test could run
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~LoopbackHttp() {
    char byte = 0;
    while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }

  LoopbackHttp(const LoopbackHttp&) = delete;
  LoopbackHttp& operator=(const LoopbackHttp&) = delete;

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void reply(const std::string& method, const std::string& path, HttpReply answer) {
    std::lock_guard lock(mutex_);
    routes_[{method, path}].push_back(std::move(answer));
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    routes_.clear();
  }

 private:
  // Waits until `fd` is readable; false once the stand-in is being shut down.
  bool wait_readable(int fd) const {
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      int ready = ::poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || fds[1].revents != 0) return false;
      if (fds[0].revents != 0) return true;
    }
  }

  void serve() {
    while (wait_readable(listener_)) {
      int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
#ifdef SO_NOSIGPIPE
      int on = 1;
      ::setsockopt(connection, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
      if (auto request = read_request(connection)) answer(connection, *request);
      ::close(connection);
    }
  }

  // One request: the head up to the blank line, then Content-Length bytes of body.
  std::optional<RecordedRequest> read_request(int connection) const {
    std::string data;
    std::size_t head_end = std::string::npos;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      if (!read_some(connection, data)) return std::nullopt;
    }
    RecordedRequest request;
    std::string_view head(data.data(), head_end);
    std::size_t line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    std::size_t first_space = line.find(' ');
    std::size_t second_space = line.find(' ', first_space + 1);
    if (first_space == std::string_view::npos || second_space == std::string_view::npos) return std::nullopt;
    request.method = line.substr(0, first_space);
    std::string_view target = line.substr(first_space + 1, second_space - first_space - 1);
    std::size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string_view::npos) request.query = target.substr(question + 1);
    std::size_t content_length = 0;
    while (line_end != std::string_view::npos) {
      std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      std::string_view header = head.substr(start, line_end == std::string_view::npos ? line_end : line_end - start);
      std::size_t colon = header.find(':');
      if (colon == std::string_view::npos) continue;
      std::string_view value = header.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      request.headers.emplace_back(header.substr(0, colon), value);
    }
    if (auto length = request.header("Content-Length")) content_length = std::strtoul(length->c_str(), nullptr, 10);
    const std::size_t body_start = head_end + 4;
    while (data.size() - body_start < content_length) {
      if (!read_some(connection, data)) return std::nullopt;
    }
    request.body = data.substr(body_start, content_length);
    return request;
  }

  bool read_some(int connection, std::string& data) const {
    char buffer[4096];
    for (;;) {
      if (!wait_readable(connection)) return false;
      ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      data.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
  }

  void answer(int connection, RecordedRequest request) {
    HttpReply reply;
    {
      std::lock_guard lock(mutex_);
      auto route = routes_.find({request.method, request.path});
      if (route == routes_.end() || route->second.empty()) {
        reply = json_reply(404, R"({"error":{"message":"no stub for )" + request.method + " " + request.path + "\"}}");
      } else {
        reply = route->second.front();
        if (route->second.size() > 1) route->second.pop_front();
      }
      requests_.push_back(std::move(request));
    }
    std::string bytes;
    if (reply.raw) {
      bytes = *reply.raw;
    } else {
      bytes = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n";
      for (const auto& [name, value] : reply.headers) bytes += name + ": " + value + "\r\n";
      bytes += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
    }
    send_all(connection, bytes);
  }

  static void send_all(int connection, std::string_view bytes) {
#ifdef MSG_NOSIGNAL
    constexpr int flags = MSG_NOSIGNAL;
#else
    constexpr int flags = 0;
#endif
    while (!bytes.empty()) {
      ssize_t sent = ::send(connection, bytes.data(), bytes.size(), flags);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return;  // the client went away; its call reports that
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::deque<HttpReply>> routes_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace testing_support
