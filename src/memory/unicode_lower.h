#pragma once
#include <string>
#include <string_view>

namespace memory {

// Full Unicode lower-casing (language-independent, context-sensitive final
// sigma, one-to-many mappings such as U+0130) of UTF-8 text; invalid bytes
// become U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace memory
