#include "memory/remember_business.h"

#include <string_view>
#include <vector>

#include "base/text_or.h"
#include "base/utf8.h"
#include "db/memory.h"
#include "memory/business.h"
#include "memory/unicode_lower.h"

namespace memory::business {
namespace {

// A live fact of the same category whose trimmed content equals the new fact
// without regard to case. A failing read skips the check.
bool already_remembered(const db::Database& database, const std::string& category_text, std::string_view fact) {
  auto facts = db::memory_all_for_project(database, kBusinessProjectId);
  if (!facts) return false;
  const std::string wanted = unicode_lower(fact);
  for (const auto& stored : *facts) {
    if (stored.type != category_text) continue;
    if (unicode_lower(base::trim_unicode_white_space(stored.content)) == wanted) return true;
  }
  return false;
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

  if (already_remembered(database, request.category, fact)) {
    return "Already remembered (" + request.category + ").";
  }

  db::MemoryEvent event;
  event.project_id = std::string(kBusinessProjectId);
  event.type = request.category;
  event.title = title;
  event.content = fact;
  event.tags = {request.category, "business"};
  event.source = "business-chat";
  auto stored = db::memory_remember(database, event);
  if (!stored) return std::unexpected("remember_business failed: " + stored.error());
  return "Remembered business fact \"" + stored->title + "\" (" + stored->type + ")";
}

}  // namespace memory::business
