#pragma once
// Storing one business fact under the business project, without duplicates.
#include <expected>
#include <optional>
#include <string>

#include "base/text_or.h"
#include "db/database.h"

namespace memory::business {

struct BusinessFactRequest {
  std::string category;              // any text, also one outside the table
  std::string content;               // the fact, trimmed before use
  std::optional<std::string> title;  // blank counts as absent
};

// The title to store: the trimmed caller's title when not blank, else the
// category's Spanish title, else the category text itself.
std::string business_title(const BusinessFactRequest& request);

// The success text ("Remembered business fact …" or "Already remembered …"),
// or the error text, both as the remember_business tool shows them.
base::TextOr remember_business(const db::Database& database, const BusinessFactRequest& request);

}  // namespace memory::business
