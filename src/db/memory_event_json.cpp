// Strict reader for the JSON form of a MemoryEvent.
//
// The text is first read by our general JSON reader, which reports every
// syntax fault with its position. A valid document is then walked a second
// time, by position, to give the typed faults a general reader cannot see: a
// repeated key (a general reader silently keeps the last one), a missing
// field and a value of the wrong type, each pointing where the walk stood.
#include "db/memory_event_json.h"
#include "base/text_or.h"

#include <array>

#include <nlohmann/json.hpp>

#include "base/json_read.h"

namespace db {
namespace {

using nlohmann::json;

enum class Field { project_id, type, title, content, tags, source, confidence, unknown };

constexpr auto kFieldNames =
    std::to_array<const char*>({"projectId", "type", "title", "content", "tags", "source", "confidence"});
static_assert(kFieldNames.size() == static_cast<std::size_t>(Field::unknown), "a name for every field");
constexpr std::size_t kRequiredFields = 4;  // the first four names

Field field_for(const std::string& key) {
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (key == kFieldNames[i]) return static_cast<Field>(i);
  }
  return Field::unknown;
}

class EventWalker {
 public:
  explicit EventWalker(std::string_view text) : text_(text) {}

  std::expected<MemoryEvent, std::string> walk() {
    skip_ws();
    if (peek() != '{') return fail_type(unexpected_value(), "struct MemoryEvent");
    ++index_;
    std::array<bool, kFieldNames.size()> seen{};
    MemoryEvent event;
    for (bool first = true; at_next_item('}', first); first = false) {
      std::string key = read_string();
      Field field = field_for(key);
      if (field != Field::unknown) {
        auto slot = static_cast<std::size_t>(field);
        if (seen[slot]) {
          skip_ws();
          return fail(std::string("duplicate field `") + kFieldNames[slot] + "`");
        }
        seen[slot] = true;
      }
      skip_ws();
      ++index_;  // ':'
      skip_ws();
      if (auto error = read_field(field, event)) return std::unexpected(*error);
    }
    ++index_;  // '}'
    for (std::size_t i = 0; i < kRequiredFields; ++i) {
      if (!seen[i]) return fail(std::string("missing field `") + kFieldNames[i] + "`");
    }
    return event;
  }

 private:
  std::string_view text_;
  std::size_t index_ = 0;

  [[nodiscard]] char peek() const { return index_ < text_.size() ? text_[index_] : '\0'; }

  void skip_ws() {
    while (index_ < text_.size() && (peek() == ' ' || peek() == '\n' || peek() == '\t' || peek() == '\r')) ++index_;
  }

  // Steps onto the next item of a list or object (the document is known to be
  // well formed, so a separator is always a ','); false at `close`.
  bool at_next_item(char close, bool first) {
    skip_ws();
    if (peek() == close) return false;
    if (!first) {
      ++index_;  // ','
      skip_ws();
    }
    return true;
  }

  // "{message} at line L column C", the column counting the bytes consumed on that line.
  std::unexpected<std::string> fail(const std::string& message) const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t k = 0; k < index_; ++k) {
      if (text_[k] == '\n') {
        ++line;
        line_start = k + 1;
      }
    }
    return std::unexpected(message + " at line " + std::to_string(line) + " column " +
                           std::to_string(index_ - line_start));
  }

  std::unexpected<std::string> fail_type(const std::string& found, const char* expected) const {
    return fail("invalid type: " + found + ", expected " + expected);
  }

  // The document is known to be valid JSON: scanning needs no checks.
  std::size_t string_end(std::size_t start) const {
    std::size_t k = start + 1;
    while (text_[k] != '"') k += text_[k] == '\\' ? 2 : 1;
    return k + 1;
  }

  std::size_t value_end(std::size_t start) const {
    char c = text_[start];
    if (c == '"') return string_end(start);
    if (c == '[' || c == '{') {
      int depth = 0;
      std::size_t k = start;
      do {
        char d = text_[k];
        if (d == '"') {
          k = string_end(k);
          continue;
        }
        if (d == '[' || d == '{') ++depth;
        if (d == ']' || d == '}') --depth;
        ++k;
      } while (depth > 0);
      return k;
    }
    std::size_t k = start;
    while (k < text_.size() && text_[k] != ',' && text_[k] != '}' && text_[k] != ']' && text_[k] != ' ' &&
           text_[k] != '\n' && text_[k] != '\t' && text_[k] != '\r') {
      ++k;
    }
    return k;
  }

  // Reads the scalar or string at the current position through the general
  // reader and moves past it.
  json read_scalar() {
    std::size_t end = value_end(index_);
    auto value = base::parse_json_text(text_.substr(index_, end - index_));
    index_ = end;
    return value ? std::move(*value) : json();
  }

  std::string read_string() {
    json value = read_scalar();
    return value.is_string() ? value.get<std::string>() : std::string();
  }

  // What a value of the wrong type is, in the error text. Scalars and strings
  // are consumed first (the position points past them); an array or object is
  // reported where it starts.
  std::string unexpected_value() {
    char c = peek();
    if (c == '[') return "sequence";
    if (c == '{') return "map";
    return base::describe_json_value(read_scalar());
  }

  base::TextOr expect_string() {
    if (peek() != '"') return fail_type(unexpected_value(), "a string");
    return read_string();
  }

  bool take_null() {
    if (peek() != 'n') return false;
    index_ += 4;
    return true;
  }

  std::optional<std::string> read_tags(std::vector<std::string>& tags) {
    if (peek() != '[') return fail_type(unexpected_value(), "a sequence").error();
    ++index_;
    for (bool first = true; at_next_item(']', first); first = false) {
      auto tag = expect_string();
      if (!tag) return tag.error();
      tags.push_back(std::move(*tag));
    }
    ++index_;
    return std::nullopt;
  }

  std::optional<std::string> read_field(Field field, MemoryEvent& event) {
    std::string* text_slot = nullptr;
    switch (field) {
      case Field::project_id: text_slot = &event.project_id; break;
      case Field::type: text_slot = &event.type; break;
      case Field::title: text_slot = &event.title; break;
      case Field::content: text_slot = &event.content; break;
      case Field::tags: return read_tags(event.tags);
      case Field::source: {
        if (take_null()) return std::nullopt;
        auto source = expect_string();
        if (!source) return source.error();
        event.source = std::move(*source);
        return std::nullopt;
      }
      case Field::confidence: {
        if (take_null()) return std::nullopt;
        char c = peek();
        if (c != '-' && (c < '0' || c > '9')) return fail_type(unexpected_value(), "f64").error();
        json number = read_scalar();
        event.confidence = number.get<double>();
        return std::nullopt;
      }
      case Field::unknown: index_ = value_end(index_); return std::nullopt;
    }
    auto value = expect_string();
    if (!value) return value.error();
    *text_slot = std::move(*value);
    return std::nullopt;
  }
};

}  // namespace

std::expected<MemoryEvent, std::string> parse_memory_event_json(std::string_view text) {
  if (auto syntax = base::parse_json(text); !syntax) return std::unexpected(syntax.error());
  return EventWalker(text).walk();
}

}  // namespace db
