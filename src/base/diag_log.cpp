/*
 * Turns an event and its fields into one line on standard error while the log is on. write() tests
 * the flag, has format_line build the line, passes it through the installed filter and gives it to
 * write_all. The program name is a plain string without a lock, so start_from_environment must run
 * before other threads can log. The URL helpers share authority_span and cut a URL down to the
 * part a caller may log.
 */
#include "base/diag_log.h"

#include <cerrno>
#include <cstdlib>

#include <unistd.h>

#include "base/ascii.h"

namespace base::diag {

std::atomic<bool> detail::on{false};

namespace {

// Set once at start-up, before any other thread exists; read-only afterwards.
std::string& program_name() {
  static std::string name;
  return name;
}

std::atomic<Filter> line_filter{nullptr};

bool needs_quotes(std::string_view value) {
  if (value.empty()) return true;
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    // The cast matters where char is signed: bytes of 0x80 and above would be negative there and
    // pass for control characters. As it is, UTF-8 text needs no quotes.
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\\' || c == '=') return true;
  }
  return false;
}

void append_value(std::string& line, std::string_view value) {
  if (!needs_quotes(value)) {
    line += value;
    return;
  }
  line += '"';
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (const char* escape = short_escape(ch)) {
      line += escape;
    } else if (c < 0x20 || c == 0x7F) {
      line += "\\x";
      line += kLowerHexDigits[c >> 4];
      line += kLowerHexDigits[c & 0xF];
    } else {
      line += ch;
    }
  }
  line += '"';
}

void write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed or full log never stops the server
    }
    // write(2) may take only part of the line; the rest goes out in the next round.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Where the authority of an absolute URL starts and ends.
std::pair<std::size_t, std::size_t> authority_span(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  const std::size_t start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  std::size_t end = url.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = url.size();
  return {start, end};
}

}  // namespace

void start_from_environment(std::string_view program) {
  program_name() = std::string(program);
  const char* value = std::getenv("HALVORA_LOG");
  detail::on.store(value != nullptr && std::string_view(value) == "1");
}

void set_filter(Filter filter) { line_filter.store(filter); }

std::string milliseconds(std::chrono::nanoseconds duration) {
  if (duration < std::chrono::nanoseconds::zero()) duration = std::chrono::nanoseconds::zero();
  // Tenths are cut, not rounded: 212,460 microseconds make 2124 tenths, written "212.4".
  const auto tenths = std::chrono::duration_cast<std::chrono::microseconds>(duration).count() / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string_view url_path(std::string_view url) {
  const std::size_t start = authority_span(url).second;
  if (start >= url.size() || url[start] != '/') return "/";
  const std::size_t end = url.find_first_of("?#", start);
  return url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string_view url_host(std::string_view url) {
  auto [start, end] = authority_span(url);
  std::string_view authority = url.substr(start, end - start);
  // The last '@' ends the user info, so "user:pw@host:443" gives "host:443"; the port stays.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  return authority;
}

std::string format_line(std::string_view program, std::string_view event, std::span<const Field> fields) {
  std::string line;
  line.reserve(64 + program.size() + event.size());
  line += program;
  line += ": ";
  line += event;
  for (const Field& field : fields) {
    line += ' ';
    line += field.key;
    line += '=';
    append_value(line, field.value);
  }
  line += '\n';
  return line;
}

void write(std::string_view event, std::span<const Field> fields) {
  if (!enabled()) return;
  std::string line = format_line(program_name(), event, fields);
  // Loaded once, so the pointer tested is the one called even if set_filter runs in between.
  if (const Filter filter = line_filter.load()) line = filter(std::move(line));
  write_all(line);
}

}  // namespace base::diag
