#pragma once
// A local image named by image_path. The model chooses the path and the person
// who approves sees only "archivo local", so the file is held to what an image
// upload can be: a regular file of at most 30 MiB that starts like a JPEG, PNG,
// GIF or WebP image. Preparation checks it once and remembers which file it
// was; publishing reads it only if the path still names that same file, so a
// path swapped for a link to a secret, a device or a FIFO in between is
// refused instead of uploaded, read without end, or waited on.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/text_or.h"
#include "platform/regular_file.h"

namespace postdeck {

inline constexpr std::uint64_t kMaxLocalImageBytes = 30 * 1024 * 1024;

struct LocalImage {
  std::string path;
  platform::FileIdentity identity;  // as checked at preparation
};

// Whether the leading bytes are a JPEG, PNG, GIF or WebP signature.
bool has_image_signature(std::string_view head);

// At preparation: the checked image, or the error text the tool answers.
std::expected<LocalImage, std::string> check_local_image(const std::string& path);

// At publishing: the bytes of the very file that was checked, or the target's
// failure text.
base::TextOr read_local_image(const LocalImage& image);

}  // namespace postdeck
