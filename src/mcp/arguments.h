#pragma once
// Reading a tool call's arguments. Arguments that are not a JSON object hold
// no member; a member of another JSON type than asked for reads as absent.
// What an absent member means (an error text, a default) is the tool's call.
#include <cassert>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/text_or.h"

namespace mcp {

// The member's text when it is a JSON string, or nullptr.
const std::string* string_argument(const nlohmann::json& arguments, std::string_view key);

// The string elements of the array member `key` in order (other elements
// skipped); empty when the member is absent or no array.
std::vector<std::string> string_elements(const nlohmann::json& arguments, std::string_view key);

// The member when it is a non-negative integer written without fraction or exponent.
std::optional<std::uint64_t> unsigned_argument(const nlohmann::json& arguments, std::string_view key);

// True only when "confirm" is the JSON value true (not "true", not 1).
bool confirm_argument(const nlohmann::json& arguments);

// The Meta servers' (Spanish) text for a required argument that is missing,
// naming `key`; written here once for both.
std::string missing_parameter(std::string_view key);

// A JSON string that is not blank, trimmed (Unicode white space); otherwise
// missing_parameter(key).
base::TextOr required_str(const nlohmann::json& arguments, std::string_view key);

// Fills a tool's inputs step by step, so that the first failing step decides
// the error text. Its invariants:
//
//  S1. Once a step has failed, its error text is the result and nothing
//      replaces it.
//  S2. No step runs after a step has failed: neither a later reader nor a
//      later check, which may look at what the failed step left unfilled.
//
//   InOrder steps;
//   steps.take(in.page_id, required_identifier, arguments, "page_id");
//   steps.check([&] { return valid_http_url(in.destination_url); }, "destination_url debe ser …");
//   return steps.result(std::move(in));
class InOrder {
 public:
  // Stores the value of `read(args...)` in `target`, or keeps its error.
  template <typename T, typename Read, typename... Args>
  InOrder& take(T& target, Read&& read, Args&&... args) {
    if (!passed_) return *this;  // S2
    auto value = std::invoke(std::forward<Read>(read), std::forward<Args>(args)...);
    if (value) {
      target = std::move(*value);
    } else {
      fail(std::move(value.error()));
    }
    return *this;
  }

  // Fails with `message` unless `passes()` is true; `passes` is not called
  // after an earlier failure.
  template <typename Passes>
  InOrder& check(Passes&& passes, std::string_view message) {
    if (!passed_) return *this;  // S2
    if (!std::invoke(std::forward<Passes>(passes))) fail(std::string(message));
    return *this;
  }

  // `value` when every step passed, else the first error text.
  template <typename T>
  std::expected<T, std::string> result(T value) const {
    if (!passed_) return std::unexpected(passed_.error());
    return value;
  }

 private:
  void fail(std::string error) {
    assert(passed_ && "S1, S2: a step fails only while every earlier one passed");
    passed_ = std::unexpected(std::move(error));
  }

  std::expected<void, std::string> passed_;
};

}  // namespace mcp
