/*
 * Writes the index page of the wiki as one Markdown string. render_index puts down the heading,
 * the total and fixed links to the three pages, then passes the same string to the two helpers,
 * which append to its end; their call order is therefore the order of the sections.
 */
#include <map>

#include "memory/wiki_consolidate.h"

namespace memory {
namespace {

void append_by_type(std::string& index, const std::vector<db::Memory>& memories) {
  std::map<std::string, std::size_t> count_by_type;  // std::string compares bytes
  for (const auto& memory : memories) ++count_by_type[memory.type];
  index += "## By type\n\n";
  for (const auto& [type, count] : count_by_type) {
    index += "- `" + type + "`: " + std::to_string(count) + "\n";
  }
  index += "\n";
}

void append_recent(std::string& index, const std::vector<db::Memory>& memories) {
  index += "## Recent\n\n";
  std::size_t shown = 0;
  // Reads the list from its back, so the last element is shown first; a list shorter than
  // kRecentCount is shown whole.
  for (auto it = memories.rbegin(); it != memories.rend() && shown < kRecentCount; ++it, ++shown) {
    index += "- **" + it->title + "** _(" + it->type + ")_\n";
  }
}

}  // namespace

std::string render_index(std::string_view project_key, const std::vector<db::Memory>& memories) {
  std::string index = "# Project Memory \u2014 ";
  index += project_key;
  index += "\n\n";
  index += "Total memories: **" + std::to_string(memories.size()) + "**\n\n";
  index += "## Pages\n\n";
  index += "- [Architecture](architecture.md)\n";
  index += "- [Bugs & Fixes](bugs.md)\n";
  index += "- [Decisions](decisions.md)\n";
  index += "\n";
  append_by_type(index, memories);
  append_recent(index, memories);
  return index;
}

}  // namespace memory
