#pragma once
#include <string>

namespace base {

// A random version 4 UUID in lowercase 8-4-4-4-12 form.
std::string random_uuid_v4();

}  // namespace base
