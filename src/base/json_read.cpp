// The JSON reader and its memory budget (design note in json_read.h).
// Invariants of a Reader:
//
//  B1. held_ is an upper bound of the heap the value built so far holds: every
//      string, list, map and map member is counted (hold) before the reader
//      builds it, and held_ never wraps.
//  B2. A document whose count passes its budget is refused at that point
//      ("document too large to hold") and nothing more is read or held: once
//      hold() has answered false, it is never called again.
//  B3. A document read to its end held at most its budget.
#include "base/json_read.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/ascii.h"

namespace base {

std::string JsonParseError::describe() const {
  return reason + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

using nlohmann::json;

constexpr std::size_t kBudgetPerTextByte = 10;
constexpr std::size_t kBudgetConstant = std::size_t{2} << 20;

// What the heap hands out for a request of `n` bytes: glibc's malloc rounds
// up to 16 with an 8-byte header and a 32-byte minimum (other allocators do
// no worse for the sizes we ask).
constexpr std::size_t heap_block(std::size_t n) { return std::max<std::size_t>(32, (n + 8 + 15) & ~std::size_t{15}); }

// A string's own buffer, when it lives outside the string object.
std::size_t text_buffer(const std::string& s) {
  // What an empty string holds inline: 15 bytes in GNU's library, 22 in LLVM's.
  static const std::size_t kInlineCapacity = std::string().capacity();
  return s.capacity() > kInlineCapacity ? heap_block(s.capacity() + 1) : 0;
}

// The costs the reader adds up, each an upper bound of what the value holds:
// every value takes one slot more while the library tears the tree down (it
// moves the children onto a list of its own); a list, a map and a string
// value are each a heap object behind the slot; a map member is a tree node
// (four pointers' worth of links, the key and the value's slot); a list's
// slots grow by doubling, and every block it had is counted.
constexpr std::size_t kSlot = sizeof(json);
constexpr std::size_t kTeardownSlot = sizeof(json);
constexpr std::size_t kListObject = heap_block(sizeof(json::array_t));
constexpr std::size_t kMapObject = heap_block(sizeof(json::object_t));
constexpr std::size_t kMapNode = heap_block(4 * sizeof(void*) + sizeof(json::object_t::value_type));
constexpr std::size_t kTextObject = heap_block(sizeof(std::string));

// A recursive-descent reader over bytes. Positions follow the convention of
// the widespread Rust reader our peers compare against: an error found while
// looking at a byte points at that byte (1-based column); an error found
// after consuming a byte points just past what was consumed.
class Reader {
 public:
  Reader(std::string_view text, std::size_t max_held_bytes) : text_(text), budget_(max_held_bytes) {}

  std::expected<json, JsonParseError> parse_document() {
    auto value = parse_value();
    if (value && skip_ws())
      (void)fail_peek("trailing characters");
    else if (value) {
      assert(held_ <= budget_ && "B3: a value read to its end held at most its budget");
      return std::move(*value);
    }
    return std::unexpected(std::move(error_));
  }

 private:
  std::string_view text_;
  std::size_t index_ = 0;
  int remaining_depth_ = kMaxJsonDepth;
  std::size_t budget_;
  std::size_t held_ = 0;  // what the value built so far holds, at most
  JsonParseError error_;

  [[nodiscard]] bool at_end() const { return index_ >= text_.size(); }
  [[nodiscard]] char peek() const { return text_[index_]; }

  // Skips JSON white space; returns true if a byte follows.
  bool skip_ws() {
    while (!at_end()) {
      char c = peek();
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return true;
      ++index_;
    }
    return false;
  }

  JsonParseError position_at(std::size_t i, std::string reason) const {
    JsonParseError e;
    e.reason = std::move(reason);
    std::size_t line_start = 0;
    e.line = 1;
    for (std::size_t k = 0; k < i && k < text_.size(); ++k) {
      if (text_[k] == '\n') {
        ++e.line;
        line_start = k + 1;
      }
    }
    e.column = i - line_start;
    return e;
  }

  // Error at the byte being looked at (or at the end of input).
  std::unexpected<bool> fail_peek(std::string reason) {
    error_ = position_at(std::min(text_.size(), index_ + 1), std::move(reason));
    return std::unexpected(false);
  }
  // Error just after the bytes consumed so far.
  std::unexpected<bool> fail_here(std::string reason) {
    error_ = position_at(index_, std::move(reason));
    return std::unexpected(false);
  }

  // Adds `bytes` to what the value holds; false, with the fault recorded just
  // past what was read, once that passes the budget.
  bool hold(std::size_t bytes) {
    assert(held_ <= budget_ && "B2: nothing is held after the budget was passed");
    assert(bytes <= std::numeric_limits<std::size_t>::max() - held_ && "B1: the running bound never wraps");
    held_ += bytes;
    if (held_ <= budget_) return true;
    (void)fail_here("document too large to hold");
    return false;
  }

  using Result = std::expected<json, bool>;

  // Every value: its teardown slot, and the heap object behind a string
  // (lists and maps count theirs as they are built).
  Result parse_value() {
    if (!hold(kTeardownSlot)) return std::unexpected(false);
    return parse_bare_value();
  }

  Result parse_bare_value() {
    if (!skip_ws()) return fail_peek("EOF while parsing a value");
    switch (peek()) {
      case 'n': return parse_ident("null", json(nullptr));
      case 't': return parse_ident("true", json(true));
      case 'f': return parse_ident("false", json(false));
      case '"': {
        ++index_;
        auto s = parse_string_body();
        if (!s || !hold(kTextObject + text_buffer(*s))) return std::unexpected(false);
        return json(std::move(*s));
      }
      case '[': return parse_container(true);
      case '{': return parse_container(false);
      case '-': ++index_; return parse_number(false);
      default:
        if (peek() >= '0' && peek() <= '9') return parse_number(true);
        return fail_peek("expected value");
    }
  }

  Result parse_ident(std::string_view word, json value) {
    ++index_;
    for (std::size_t k = 1; k < word.size(); ++k) {
      if (at_end()) return fail_here("EOF while parsing a value");
      char c = text_[index_++];
      if (c != word[k]) return fail_here("expected ident");
    }
    return value;
  }

  Result parse_number(bool positive) {
    std::size_t start = positive ? index_ : index_ - 1;
    if (at_end()) return fail_here("EOF while parsing a value");
    char first = text_[index_++];
    if (first == '0') {
      if (!at_end() && peek() >= '0' && peek() <= '9') return fail_peek("invalid number");
    } else if (first >= '1' && first <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') ++index_;
    } else {
      return fail_here("invalid number");
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++index_;
      std::size_t digits = 0;
      while (!at_end() && peek() >= '0' && peek() <= '9') {
        ++index_;
        ++digits;
      }
      if (digits == 0) return fail_peek(at_end() ? "EOF while parsing a value" : "invalid number");
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++index_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++index_;
      if (at_end()) return fail_here("EOF while parsing a value");
      char d = text_[index_++];
      if (d < '0' || d > '9') return fail_here("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') ++index_;
    }
    std::string_view literal = text_.substr(start, index_ - start);
    if (!is_float) {
      std::string_view digits = positive ? literal : literal.substr(1);
      std::uint64_t magnitude = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
      if (ec == std::errc() && end == digits.data() + digits.size()) {
        if (positive) return json(magnitude);
        constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
        if (magnitude == 0) return json(-0.0);  // "-0" reads as a float, as in our peers
        if (magnitude <= kMinMagnitude) {
          if (magnitude == kMinMagnitude) return json(std::numeric_limits<std::int64_t>::min());
          return json(-static_cast<std::int64_t>(magnitude));
        }
      }
      // Integers beyond 64 bits read as floats.
    }
    // strtod rounds correctly; we never change the C locale, so '.' is the point.
    std::string copy(literal);
    double value = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(value)) return fail_here("number out of range");
    return json(value);
  }

  std::expected<std::uint16_t, bool> hex4() {
    if (text_.size() - index_ < 4) {
      index_ = text_.size();
      return fail_here("EOF while parsing a string");
    }
    std::uint16_t v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text_[index_ + k];
      int d = 0;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else {
        index_ += 4;
        return fail_here("invalid escape");
      }
      v = static_cast<std::uint16_t>((v << 4) | d);
    }
    index_ += 4;
    return v;
  }

  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  std::expected<bool, bool> parse_unicode_escape(std::string& out) {
    auto first = hex4();
    if (!first) return std::unexpected(false);
    std::uint32_t n = *first;
    if (n >= 0xDC00 && n <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    if (n < 0xD800 || n > 0xDBFF) {
      append_utf8(out, n);
      return true;
    }
    if (at_end()) return fail_here("EOF while parsing a string");
    if (peek() != '\\') {
      ++index_;
      return fail_here("unexpected end of hex escape");
    }
    ++index_;
    if (at_end()) return fail_here("EOF while parsing a string");
    if (peek() != 'u') {
      ++index_;
      return fail_here("unexpected end of hex escape");
    }
    ++index_;
    auto second = hex4();
    if (!second) return std::unexpected(false);
    std::uint32_t n2 = *second;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    append_utf8(out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
    return true;
  }

  // Called after the opening quote.
  std::expected<std::string, bool> parse_string_body() {
    std::string out;
    for (;;) {
      std::size_t run = index_;
      while (run < text_.size()) {
        auto c = static_cast<unsigned char>(text_[run]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++run;
      }
      out.append(text_.substr(index_, run - index_));
      index_ = run;
      if (at_end()) return fail_here("EOF while parsing a string");
      char c = text_[index_++];
      if (c == '"') return out;
      if (c != '\\') return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      if (at_end()) return fail_here("EOF while parsing a string");
      char e = text_[index_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u':
          if (!parse_unicode_escape(out)) return std::unexpected(false);
          break;
        default: return fail_here("invalid escape");
      }
    }
  }

  Result parse_container(bool is_array) {
    // The depth limit protects the stack: both this reader and the writer
    // that later echoes an id recurse once per level.
    if (--remaining_depth_ == 0) return fail_peek("recursion limit exceeded");
    ++index_;
    Result result = is_array ? parse_array_members() : parse_object_members();
    ++remaining_depth_;
    return result;
  }

  // fail_peek for the steps that answer true or false.
  bool fault_at_peek(const char* reason) {
    (void)fail_peek(reason);
    return false;
  }

  // Reads the items of a list or an object, each with `read_item`, up to and
  // including the closing bracket; false once a fault is recorded.
  template <typename ReadItem>
  bool read_items(char close, const char* eof_text, const char* separator_text, ReadItem read_item) {
    for (bool first = true;; first = false) {
      if (!skip_ws()) return fault_at_peek(eof_text);
      if (peek() == close) {
        ++index_;
        return true;
      }
      if (!first) {
        if (peek() != ',') return fault_at_peek(separator_text);
        ++index_;
        if (!skip_ws()) return fault_at_peek("EOF while parsing a value");
        if (peek() == close) return fault_at_peek("trailing comma");
      }
      if (!read_item()) return false;
    }
  }

  Result parse_array_members() {
    if (!hold(kListObject)) return std::unexpected(false);
    json array = json::array();
    auto& slots = array.get_ref<json::array_t&>();
    bool read = read_items(']', "EOF while parsing a list", "expected `,` or `]`", [&] {
      auto element = parse_value();
      if (!element) return false;
      if (slots.size() == slots.capacity()) {
        // The next slot doubles the list. Each block is counted whole and
        // stays counted: an outgrown block the heap keeps is still resident.
        const std::size_t grown = std::max<std::size_t>(1, 2 * slots.capacity());
        if (!hold(heap_block(grown * kSlot))) return false;
        slots.reserve(grown);
      }
      slots.push_back(std::move(*element));
      return true;
    });
    if (!read) return std::unexpected(false);
    return array;
  }

  Result parse_object_members() {
    if (!hold(kMapObject)) return std::unexpected(false);
    json object = json::object();
    auto& members = object.get_ref<json::object_t&>();
    bool read = read_items('}', "EOF while parsing an object", "expected `,` or `}`", [&] {
      if (peek() != '"') return fault_at_peek("key must be a string");
      ++index_;
      auto key = parse_string_body();
      if (!key) return false;
      if (!skip_ws()) return fault_at_peek("EOF while parsing an object");
      if (peek() != ':') return fault_at_peek("expected `:`");
      ++index_;
      auto member = parse_value();
      if (!member) return false;
      auto [slot, inserted] = members.try_emplace(std::move(*key));
      // A repeated key keeps the last value, in the node of the first.
      if (inserted && !hold(kMapNode + text_buffer(slot->first))) return false;
      slot->second = std::move(*member);
      return true;
    });
    if (!read) return std::unexpected(false);
    return object;
  }
};

}  // namespace

std::size_t json_value_budget(std::size_t text_size) {
  assert(text_size <= (std::numeric_limits<std::size_t>::max() - kBudgetConstant) / kBudgetPerTextByte &&
         "B1: the budget of any text in memory is a size that does not wrap");
  return kBudgetPerTextByte * text_size + kBudgetConstant;
}

std::expected<nlohmann::json, JsonParseError> parse_json_text(std::string_view text) {
  return parse_json_text(text, json_value_budget(text.size()));
}

std::expected<nlohmann::json, JsonParseError> parse_json_text(std::string_view text, std::size_t max_held_bytes) {
  return Reader(text, max_held_bytes).parse_document();
}

std::expected<nlohmann::json, std::string> parse_json(std::string_view text) {
  auto parsed = parse_json_text(text);
  if (!parsed) return std::unexpected(parsed.error().describe());
  return std::move(*parsed);
}

const nlohmann::json* json_member(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

namespace {

// Text as a debugging view shows it: quotes, backslashes and control
// characters escaped, everything else as is.
std::string quoted(const std::string& text) {
  const char* kHex = base::kLowerHexDigits;
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (const char* escape = short_escape(c)) {
      out += escape;
    } else if (c == '\0') {
      out += "\\0";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\u{";
      if (byte >= 0x10) out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
      out += "}";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Shortest text that reads back as the same number, never in exponent form,
// always with a decimal point ("1.0", "0.1", 1e20 as "100000000000000000000.0").
std::string float_text(double value) {
  if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "inf" : "-inf");
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "0.0";
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

bool json_is_object(const nlohmann::json& value) { return value.is_object(); }

bool json_is_list(const nlohmann::json& value) { return value.is_array(); }

const nlohmann::json& json_object_or_empty(const nlohmann::json& value) {
  static const nlohmann::json kNoMembers = nlohmann::json::object();
  return value.is_object() ? value : kNoMembers;
}

bool json_is_true(const nlohmann::json& value) { return value.is_boolean() && value.get<bool>(); }

const std::string* json_text(const nlohmann::json& value) {
  return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

std::optional<std::uint64_t> json_unsigned(const nlohmann::json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  return value.get<std::uint64_t>();
}

std::vector<const nlohmann::json*> json_items(const nlohmann::json& value) {
  std::vector<const nlohmann::json*> items;
  if (!value.is_array()) return items;
  items.reserve(value.size());
  for (const auto& item : value) items.push_back(&item);
  return items;
}

std::string json_kind(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer";
    case nlohmann::json::value_t::number_float: return "floating point";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::string describe_json_value(const nlohmann::json& value) {
  const std::string kind = json_kind(value);
  switch (value.type()) {
    case nlohmann::json::value_t::boolean: return kind + " `" + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer: return kind + " `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
      return kind + " `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float: return kind + " `" + float_text(value.get<double>()) + "`";
    case nlohmann::json::value_t::string: return kind + " " + quoted(value.get_ref<const std::string&>());
    default: return kind;
  }
}

}  // namespace base
