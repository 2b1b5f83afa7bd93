#pragma once
// A local image named by image_path. The model chooses the path, so the person
// who approves is shown the file itself: the path made absolute with every
// symbolic link resolved, which is also the name opened, at preparation and at
// publishing. A path that could not be shown as it is (a line break, another
// control or an invisible format character, bytes that are not UTF-8) is
// refused, so it can neither add lines to the preview nor pass for another
// file. The file is held to what an image upload can be: a regular file of at
// most 30 MiB that starts like a JPEG, PNG, GIF or WebP image. Preparation
// checks it once and remembers which file it was; publishing reads it only if
// that name still leads to that same file, so a file swapped for a link to a
// secret, a device or a FIFO in between is refused instead of uploaded, read
// without end, or waited on.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/text_or.h"
#include "platform/regular_file.h"

namespace postdeck {

inline constexpr std::uint64_t kMaxLocalImageBytes = 30 * 1024 * 1024;

struct LocalImage {
  std::string path;                 // absolute, links resolved: the name opened and shown
  platform::FileIdentity identity;  // as checked at preparation
};

// Whether the leading bytes are a JPEG, PNG, GIF or WebP signature.
bool has_image_signature(std::string_view head);

// At preparation: the checked image, or the error text the tool answers (which
// quotes `path` as given). A relative path names a file in the current directory.
std::expected<LocalImage, std::string> check_local_image(const std::string& path);

// At publishing: the bytes of the very file that was checked, or the target's
// failure text.
base::TextOr read_local_image(const LocalImage& image);

}  // namespace postdeck
