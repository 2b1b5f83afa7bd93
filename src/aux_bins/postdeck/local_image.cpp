#include "local_image.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/diag_log.h"
#include "base/os_error.h"
#include "base/text_or.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace postdeck {
namespace {

// Every text about a local image, in one place.
std::string not_found(const std::string& path) { return "no se encontró la imagen local: " + path; }
std::string too_large(const std::string& path) { return "la imagen local pesa más de 30 MiB: " + path; }
std::string not_an_image(const std::string& path) {
  return "la imagen local no es una imagen JPEG, PNG, GIF ni WebP: " + path;
}
std::string unshowable(const std::string& path) {
  return "la ruta de la imagen local tiene caracteres que no se pueden mostrar en el preview: " + path;
}
std::string unreadable(const std::string& error) { return "no se pudo leer la imagen local: " + error; }
constexpr const char* kChangedSincePreparation = "el archivo cambió después de preparar la publicación";

// The longest signature: "RIFF", four bytes of length, "WEBP".
constexpr std::size_t kSignatureBytes = 12;

// Whether the path reads on screen as exactly what it is: valid UTF-8 without
// controls (line breaks and tabs among them), format characters (direction
// overrides, zero-width marks) or line and paragraph separators.
bool shows_as_it_is(const std::string& path) {
  for (std::size_t at = 0; at < path.size();) {
    const base::Utf8Step step = base::utf8_next(path, at);
    if (!step.valid) return false;
    at += step.length;
    switch (base::general_category(step.code_point)) {
      case base::GeneralCategory::Control:
      case base::GeneralCategory::Format:
      case base::GeneralCategory::LineSeparator:
      case base::GeneralCategory::ParagraphSeparator: return false;
      default: break;
    }
  }
  return true;
}

// A path that names nothing is not found; a file the system will not let
// this process read (permissions, or the privacy controls that keep a
// program an AI client started out of the person's Desktop, Documents or
// Downloads until they allow it) is unreadable, with the system's reason.
bool is_refusal(int error_number) { return error_number == EACCES || error_number == EPERM; }

std::string missing_or_refused(const std::string& path, int error_number) {
  return is_refusal(error_number) ? unreadable(base::os_error_text(error_number)) : not_found(path);
}

}  // namespace

bool has_image_signature(std::string_view head) {
  static constexpr std::array<std::string_view, 4> kPrefixes{
      std::string_view("\xFF\xD8\xFF", 3),       // JPEG
      std::string_view("\x89PNG\r\n\x1A\n", 8),  // PNG
      std::string_view("GIF87a", 6),             // GIF
      std::string_view("GIF89a", 6),
  };
  for (std::string_view prefix : kPrefixes) {
    if (head.starts_with(prefix)) return true;
  }
  return head.size() >= kSignatureBytes && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP";
}

std::expected<LocalImage, std::string> check_local_image(const std::string& path) {
  // A path with a NUL byte names no file (the system would read it only up to the NUL).
  if (path.find('\0') != std::string::npos) return std::unexpected(not_found(path));
  std::error_code error;
  std::string resolved = std::filesystem::canonical(path, error).string();
  if (error) {
    // Reading the file logs its own failures; resolving the path is logged here.
    if (base::diag::enabled()) {
      base::diag::write("file unreadable", {{"path", path}, {"error", base::os_error_text(error.value())}});
    }
    return std::unexpected(missing_or_refused(path, error.value()));
  }
  if (!shows_as_it_is(resolved)) return std::unexpected(unshowable(path));
  auto head = platform::read_regular_file_head(resolved, kMaxLocalImageBytes, kSignatureBytes);
  if (!head) {
    if (head.error().refusal == platform::FileRefusal::TooLarge) return std::unexpected(too_large(path));
    if (head.error().refusal == platform::FileRefusal::System) {
      return std::unexpected(missing_or_refused(path, head.error().error_number));
    }
    return std::unexpected(not_found(path));
  }
  if (!has_image_signature(head->bytes)) return std::unexpected(not_an_image(path));
  return LocalImage{std::move(resolved), head->identity};
}

base::TextOr read_local_image(const LocalImage& image) {
  auto content = platform::read_regular_file(image.path, kMaxLocalImageBytes);
  if (!content) {
    if (content.error().refusal == platform::FileRefusal::System) {
      return std::unexpected(unreadable(base::os_error_text(content.error().error_number)));
    }
    return std::unexpected(unreadable(kChangedSincePreparation));
  }
  // The same file, unchanged, and still an image (a file that reported a
  // smaller size than it yielded has changed too).
  if (content->identity != image.identity || content->bytes.size() != image.identity.size ||
      !has_image_signature(content->bytes)) {
    return std::unexpected(unreadable(kChangedSincePreparation));
  }
  return std::move(content->bytes);
}

}  // namespace postdeck
