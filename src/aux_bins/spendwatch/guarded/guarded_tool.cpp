/*
 * Builds the texts that guarded tools show before a write. field_preview lays out the title and
 * the fields, then closes with preview_footer around the resend instruction. preview_footer
 * inserts kNothingChanged, the same marker that guarded_tool asserts on, so a preview built
 * without this footer would trip that assert in debug builds.
 */
#include "aux_bins/spendwatch/guarded/guarded_tool.h"

#include "base/text_or.h"
#include "mcp/tool_result.h"

namespace spendwatch {
namespace {

// "Nada se envió a Meta. … llamá {tool} otra vez con estos mismos campos y confirm=true."
std::string resend_instruction(std::string_view applying_tool) {
  return "Nada se envió a Meta. Después de aprobación humana explícita, llamá " + std::string(applying_tool) +
         " otra vez con estos mismos campos y confirm=true.";
}

}  // namespace

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // Compares addresses, not text, so an empty or repeated line still gets its break: {"", "a"}
    // gives "\na".
    if (&line != &lines.front()) text += '\n';
    text += line;
  }
  return text;
}

std::string join_list(const std::vector<std::string>& items, std::string_view empty_text) {
  if (items.empty()) return std::string(empty_text);
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ", ";
    text += item;
  }
  return text;
}

std::string field_preview(std::string_view title, std::initializer_list<PreviewField> fields,
                          std::string_view applying_tool) {
  std::string text = "PREVIEW (sin cambios) — " + std::string(title);
  for (const PreviewField& field : fields) text += "\n· " + std::string(field.label) + ": " + field.value;
  return text + preview_footer(resend_instruction(applying_tool));
}

std::string preview_footer(std::string_view instruction) {
  return "\n\nrequires_confirmation: true" + std::string(kNothingChanged) + std::string(instruction);
}

}  // namespace spendwatch
