/*
 * Holds the text and JSON helpers that guarded writes share. A write ends in a WriteOutcome, which
 * write_result turns into the tool's answer, while previews close with preview_footer, usually
 * around a resend_instruction.
 */
#include "aux_bins/spendwatch/guarded_writes.h"

#include "mcp/tool_result.h"

namespace spendwatch {

nlohmann::json write_result(const WriteOutcome& outcome) {
  return outcome ? mcp::text_result(*outcome) : mcp::text_error(outcome.error());
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // The address test marks the first line even when another line has equal text.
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

std::string preview_footer(std::string_view instruction) {
  return "\n\nrequires_confirmation: true\nwould_change: false\n" + std::string(instruction);
}

std::string resend_instruction(std::string_view applying_tool) {
  return "Nada se envió a Meta. Después de aprobación humana explícita, llamá " + std::string(applying_tool) +
         " otra vez con estos mismos campos y confirm=true.";
}

// The result refers into `answer` when the member exists, so `answer` must outlive it; do not pass
// a temporary and keep the reference.
const nlohmann::json& member_or_null(const nlohmann::json& answer, std::string_view key) {
  // Static, because the reference returned for an absent member must stay valid after the call.
  static const nlohmann::json kNull;
  if (!answer.is_object()) return kNull;
  auto found = answer.find(key);
  return found == answer.end() ? kNull : *found;
}

}  // namespace spendwatch
