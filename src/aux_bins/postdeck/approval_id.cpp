/*
 * Makes approval ids from random UUIDs, as 36 characters without the closing NUL.
 */
#include <uuid/uuid.h>

#include "approval_store.h"

namespace postdeck {

std::string new_approval_id() {
  uuid_t raw;
  uuid_generate_random(raw);
  char text[37] = {};
  uuid_unparse_lower(raw, text);
  return std::string(text, 36);
}

}  // namespace postdeck
