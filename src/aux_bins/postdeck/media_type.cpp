/*
 * Derives and checks the labels of an image upload from text alone, without opening a file.
 * Publishing takes the announced file name and the content type from the same path, both by way of
 * its last component. The multipart sender then passes that content type through media_type_error
 * before it builds the request.
 */
#include "media_type.h"

#include "base/utf8.h"

namespace postdeck {
namespace {

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::optional<std::string> token_error(std::string_view token, const char* what) {
  if (token.empty()) return std::string("the ") + what + " is missing";
  for (char c : token) {
    if (!is_token_char(c)) return std::string("an invalid character was found in the ") + what;
  }
  return std::nullopt;
}

// The bytes after the last "/" (a trailing "/" is not part of a file name).
std::string_view last_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> media_type_error(std::string_view text) {
  // Without a ";" the find gives npos and the whole text is kept. Parameters are dropped
  // unchecked: "image/png; q=1" is judged as "image/png", but "image/png ;q=1" fails on the space
  // left in the subtype.
  std::string_view essence = text.substr(0, text.find(';'));
  std::size_t slash = essence.find('/');
  if (slash == std::string_view::npos) return std::string("a slash (/) was missing between the type and subtype");
  if (auto error = token_error(essence.substr(0, slash), "type")) return error;
  return token_error(essence.substr(slash + 1), "subtype");
}

std::string image_content_type(std::string_view path) {
  std::string_view name = last_component(path);
  // The last dot decides, so "foto.png.JPG" yields "jpg" and goes out as image/jpeg. For ".." that
  // dot sits at index 1, which is why it needs its own test.
  std::size_t dot = name.rfind('.');
  // ".hidden" has no extension; "name." has an empty one.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return "image/png";
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "webp") return "image/webp";
  if (extension == "gif") return "image/gif";
  return "image/png";
}

std::string upload_file_name(std::string_view path) {
  std::string_view name = last_component(path);
  if (name.empty() || name == "." || name == ".." || name == "/" || !base::is_valid_utf8(name)) {
    return "imagen.png";
  }
  return std::string(name);
}

}  // namespace postdeck
