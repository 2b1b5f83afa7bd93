#pragma once
// The strict member-by-member reader behind graph_records.h.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace postdeck {

// An error description, or nothing when the value was read.
using ReadError = std::optional<std::string>;
using MemberReader = std::function<ReadError(const nlohmann::json&)>;

struct MemberSpec {
  const char* name;
  bool required;
  MemberReader read;  // called for present members (not for null optional ones)
};

std::string invalid_type(const nlohmann::json& value, const std::string& expected);

// Reads an object member by member in key order; the first type error wins,
// then the first missing required member in `members` order.
ReadError read_record(const nlohmann::json& value, const char* record_name, const std::vector<MemberSpec>& members);

MemberReader text_into(std::string& out);
MemberReader optional_text_into(std::optional<std::string>& out);

// A JSON array whose elements are read by `read_element` into `out`.
template <typename T>
MemberReader list_into(std::vector<T>& out, std::function<ReadError(const nlohmann::json&, T&)> read_element) {
  return [&out, read_element](const nlohmann::json& value) -> ReadError {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    out.clear();
    for (const auto& element : value) {
      T item{};
      if (auto error = read_element(element, item)) return error;
      out.push_back(std::move(item));
    }
    return std::nullopt;
  };
}

}  // namespace postdeck
