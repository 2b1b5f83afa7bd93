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

// A Graph path ("/{id}", "/{id}/insights", "/me/accounts"). It is built only
// from PathSegments and from text written into the program, so no id can
// reach a path by concatenation.
class GraphPath {
 public:
  // Text written into the program: an edge name ("insights") or a fixed path
  // of nodes and edges ("me/adaccounts"); a runtime string does not compile.
  struct Fixed {
    consteval Fixed(const char* literal) : text(literal) {}
    std::string_view text;
  };

  // "/{node}"
  explicit GraphPath(const PathSegment& node) : text_("/" + node.text()) {}
  // "/{node}/{edge}"
  GraphPath(const PathSegment& node, Fixed edge) : text_("/" + node.text() + "/" + std::string(edge.text)) {}
  // "/{fixed}"
  explicit GraphPath(Fixed fixed) : text_("/" + std::string(fixed.text)) {}

  [[nodiscard]] const std::string& text() const { return text_; }
  bool operator==(const GraphPath&) const = default;

 private:
  std::string text_;
};

}  // namespace platform
