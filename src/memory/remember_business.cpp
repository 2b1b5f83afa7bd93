#include "memory/remember_business.h"

#include <string_view>
#include <utility>

#include "base/text_or.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "db/memory.h"
#include "memory/business.h"

namespace memory::business {
namespace {

// A live fact of the same category whose trimmed content equals the new fact
// without regard to case.
bool holds_fact(const db::Memory& stored, const std::string& category_text, const std::string& lowered_fact) {
  return stored.type == category_text &&
         base::unicode_lower(base::trim_unicode_white_space(stored.content)) == lowered_fact;
}

}  // namespace

std::string business_title(const BusinessFactRequest& request) {
  if (request.title) {
    auto trimmed = base::trim_unicode_white_space(*request.title);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  if (auto row = category(request.category)) return std::string(row->title_es);
  return request.category;
}

base::TextOr remember_business(const db::Database& database, const BusinessFactRequest& request) {
  const std::string fact(base::trim_unicode_white_space(request.content));
  if (fact.empty()) return std::unexpected("remember_business 'content' is empty");
  const std::string title = business_title(request);

  db::MemoryEvent event;
  event.project_id = std::string(kBusinessProjectId);
  event.type = request.category;
  event.title = title;
  event.content = fact;
  event.tags = {request.category, "business"};
  event.source = "business-chat";
  // Checked and stored in one transaction: servers storing the same fact at
  // the same moment store it once. A failing read skips the check.
  const std::string lowered_fact = base::unicode_lower(fact);
  auto stored = db::memory_remember_unless(database, std::move(event), [&](const db::Memory& stored_fact) {
    return holds_fact(stored_fact, request.category, lowered_fact);
  });
  if (!stored) return std::unexpected("remember_business failed: " + stored.error());
  if (!*stored) return "Already remembered (" + request.category + ").";
  return "Remembered business fact \"" + (*stored)->title + "\" (" + (*stored)->type + ")";
}

}  // namespace memory::business
