#pragma once
// The diagnostic log: off unless $HALVORA_LOG is "1", and then one short line
// per event on standard error, where every MCP client keeps a server's log:
//
//   spendwatch: http method=GET host=graph.facebook.com path=/v21.0/me/adaccounts status=401 bytes=187 ms=212.4
//
// "<program>: <event> key=value ...", readable by a person and found by grep.
// A value with a space, a quote, an equals sign or a control character is
// written in double quotes with C escapes, so one event is always one line.
//
// What goes in is decided at each call site, and never includes a tool's
// argument values, query strings, answer bodies, memory contents, captions or
// tokens. As a second guard, every line crosses the filter the program
// installs (the secret scrub of the core) before it is written.
//
// Off, a call site costs one load and one branch: sites test enabled() before
// they read a clock or build a field.
#include <atomic>
#include <chrono>
#include <concepts>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace base::diag {

namespace detail {
extern std::atomic<bool> on;
}  // namespace detail

inline bool enabled() { return detail::on.load(std::memory_order_relaxed); }

// Turns the log on when $HALVORA_LOG is exactly "1" (unset, empty, "0" or
// anything else: off) and names the program that starts every line. Called
// once by each program's main, before anything else runs.
void start_from_environment(std::string_view program);

// Applied to each whole line, line break included, before it is written.
using Filter = std::string (*)(std::string line);
void set_filter(Filter filter);

struct Field {
  Field(std::string_view k, std::string_view v) : key(k), value(v) {}
  Field(std::string_view k, const char* v) : key(k), value(v) {}
  Field(std::string_view k, const std::string& v) : key(k), value(v) {}
  Field(std::string_view k, std::string&& v) : key(k), value(std::move(v)) {}
  Field(std::string_view k, bool v) : key(k), value(v ? "yes" : "no") {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Field(std::string_view k, T v)
      : key(k), value(std::to_string(v)) {}

  std::string_view key;
  std::string value;
};

// A duration as milliseconds with one decimal ("0.4", "212.0").
std::string milliseconds(std::chrono::nanoseconds duration);

// "/v21.0/me/accounts" of "https://graph.facebook.com/v21.0/me/accounts?access_token=…":
// the path alone, without query or fragment ("/" when the URL has none).
std::string_view url_path(std::string_view url);

// "graph.facebook.com" of the same URL: the authority without any user info.
std::string_view url_host(std::string_view url);

// "<program>: <event> key=value ...\n", without the filter.
std::string format_line(std::string_view program, std::string_view event, std::span<const Field> fields);

// Writes one event with a single write(2) to standard error when the log is on.
void write(std::string_view event, std::span<const Field> fields);
inline void write(std::string_view event, std::initializer_list<Field> fields) {
  write(event, std::span<const Field>(fields.begin(), fields.size()));
}

}  // namespace base::diag
