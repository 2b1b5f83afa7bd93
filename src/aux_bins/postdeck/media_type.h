#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace postdeck {

// Why `text` is not a "type/subtype" media type (with optional parameters),
// or nothing when it is one.
std::optional<std::string> media_type_error(std::string_view text);

// The upload content type for a local image, from its extension compared
// after ASCII lower-casing; anything unknown is sent as PNG.
std::string image_content_type(std::string_view path);

// The file name announced for an upload: the last path component when it is
// valid UTF-8, else "imagen.png".
std::string upload_file_name(std::string_view path);

}  // namespace postdeck
