#pragma once
// What the targets that play a peer share: how an input is split into the
// secret the server holds, a few numbers and the peer's answer; a private
// directory; one tool call through the server's own request handling; and
// the check that no held secret comes out of it.
//
// A peer input is
//   line 1  the secret (the Meta user token, the broker's token)
//   line 2  decimal numbers separated by spaces (the answer's HTTP status, …)
//   rest    the peer's answer, byte for byte.
// A missing line is empty. Failures name what went wrong, never a secret or
// an answer: the fuzzer keeps the input that shows it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "base/json_write.h"
#include "mcp/secrets.h"
#include "mcp/server.h"

namespace fuzz {

[[noreturn]] inline void fail(const char* why) {
  std::fprintf(stderr, "fuzz: %s\n", why);
  std::abort();
}

struct PeerInput {
  std::string_view secret;
  std::vector<std::uint64_t> numbers;  // every run of digits on line 2, saturated
  std::string_view answer;
};

inline PeerInput split_peer_input(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  auto take_line = [&rest] {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    return line;
  };
  PeerInput input;
  input.secret = take_line();
  std::optional<std::uint64_t> number;
  for (char c : take_line()) {
    if (c >= '0' && c <= '9') {
      const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
      number = number.value_or(0) > (UINT64_MAX - digit) / 10 ? UINT64_MAX : number.value_or(0) * 10 + digit;
    } else if (number) {
      input.numbers.push_back(*number);
      number.reset();
    }
  }
  if (number) input.numbers.push_back(*number);
  input.answer = rest;
  return input;
}

// The `index`th number of line 2 when it lies in [low, high], else `fallback`.
inline std::uint64_t number_or(const PeerInput& input, std::size_t index, std::uint64_t low, std::uint64_t high,
                               std::uint64_t fallback) {
  if (index >= input.numbers.size()) return fallback;
  const std::uint64_t value = input.numbers[index];
  return value >= low && value <= high ? value : fallback;
}

// A directory of this process's own, in memory where possible, removed at exit.
inline const std::filesystem::path& private_directory() {
  static const std::filesystem::path directory = [] {
    std::error_code no_shm;
    const auto base = std::filesystem::is_directory("/dev/shm", no_shm) ? std::filesystem::path("/dev/shm")
                                                                        : std::filesystem::temp_directory_path();
    auto made = base / ("halvora-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(made);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(private_directory(), ignored);
    });
    return made;
  }();
  return directory;
}

// The text of the tool result that `server` answers to one tools/call line,
// and whether it is an error; any other answer is a failure.
struct CallAnswer {
  std::string text;
  bool is_error = false;
};

inline CallAnswer call_tool(const mcp::Server& server, std::string_view tool, const nlohmann::json& arguments) {
  const nlohmann::json request = {
      {"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", tool}, {"arguments", arguments}}}};
  const auto answer = mcp::answer_line(server, base::to_compact_json(request));
  if (!answer || answer->parse_error) fail("a tools/call line went unanswered or was not read");
  auto message = base::parse_json(answer->text);
  if (!message) fail("the answer is not JSON");
  const nlohmann::json* result = base::json_member(*message, "result");
  const nlohmann::json* content = result == nullptr ? nullptr : base::json_member(*result, "content");
  if (content == nullptr || !content->is_array() || content->size() != 1 || !(*content)[0].contains("text") ||
      !(*content)[0]["text"].is_string()) {
    fail("a tool call was not answered with one text");
  }
  const nlohmann::json* is_error = base::json_member(*result, "isError");
  return {(*content)[0]["text"].get<std::string>(), is_error != nullptr && *is_error == true};
}

// `text` with every "%XX" (two hex digits) read as the byte it stands for.
inline std::string percent_decoded(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// No secret the process holds may be printed, raw or percent-encoded. Both
// forms are found in the printed text itself: whatever the scrub left
// between two "***" it also left in the text it was given, where it would
// have hidden it. Secrets that hold a "*" are skipped (the "***" put in
// their place can join with the text around it) and so are those too short
// to be held.
inline void check_nothing_held_is_printed(std::string_view printed, const std::vector<std::string>& held) {
  const std::string decoded = percent_decoded(printed);
  for (const std::string& secret : held) {
    if (secret.size() < mcp::kShortestSecret || secret.find('*') != std::string::npos) continue;
    if (printed.find(secret) != std::string_view::npos) fail("a held secret was printed as it is");
    if (decoded.find(secret) != std::string::npos) fail("a held secret was printed percent-encoded");
  }
}

}  // namespace fuzz
