/*
 * Renders a wiki page as Markdown by appending to one string: heading and description, then a
 * section per memory in the order given.
 */
#include "memory/wiki_page.h"

#include "base/utf8.h"

namespace memory {
namespace {

std::string join_with_comma(const std::vector<std::string>& tags) {
  std::string joined;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // The separator goes before every tag but the first, so tags a and b give "a, b" with nothing
    // trailing.
    if (i > 0) joined += ", ";
    joined += tags[i];
  }
  return joined;
}

void append_section(std::string& page, const db::Memory& memory) {
  page += "## " + memory.title + "\n\n";
  if (!memory.tags.empty()) page += "_tags: " + join_with_comma(memory.tags) + "_\n\n";
  page += base::trim_unicode_white_space(memory.content);
  page += "\n\n";
  if (memory.source) page += "<sub>source: " + *memory.source + "</sub>\n\n";
  page += "---\n\n";
}

}  // namespace

std::string render_page(std::string_view title, std::string_view description,
                        std::span<const db::Memory* const> memories) {
  std::string page = "# ";
  page += title;
  page += "\n\n";
  page += description;
  page += "\n\n";
  // A page without memories keeps its heading and description and gets a placeholder line instead
  // of sections.
  if (memories.empty()) return page + "_No entries yet._\n";
  for (const db::Memory* memory : memories) append_section(page, *memory);
  return page;
}

}  // namespace memory
