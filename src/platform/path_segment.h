#pragma once
// Ids inside Graph paths. An id that came from outside (a tool argument, a
// Graph answer) is put into a path only as a PathSegment, so that it always
// stands for itself: it can neither step to another endpoint ("..", "a/b"),
// nor start a query ("x?access_token=…") or cut the query off ("y#frag").
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// ASCII letters and digits and "-", ".", "_", ":".
bool is_identifier_char(char c);

// "." and "..": made of identifier characters, yet as a path segment they
// would step to another Graph endpoint ("/{version}/../insights" is "/insights").
inline bool is_dot_segment(std::string_view id) { return id == "." || id == ".."; }

// Not empty, made only of identifier characters, and not a dot segment: text
// that is its own path segment unchanged.
bool is_identifier(std::string_view text);

class PathSegment {
 public:
  // `id` with every byte that is not an identifier character written as "%"
  // and two upper-case hex digits; nothing for "." and "..", which no
  // encoding keeps in place.
  static std::optional<PathSegment> encode(std::string_view id);

  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  explicit PathSegment(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace platform
