
/*
 * Answers the listing tool with one bullet per connected target, showing the id that a later
 * prepare call must pass in target_ids; a failed lookup becomes an error result, an empty one
 * plain text.
 */
#include "mcp/tool_result.h"
#include "targets.h"
#include "tools.h"

namespace postdeck {

mcp::ToolResult meta_social_list_targets(Publishing& publishing, const mcp::NoInputs& /*inputs*/) {
  auto targets = list_targets(publishing.graph);
  if (!targets) return mcp::text_error(targets.error());
  if (targets->empty())
    return mcp::text_result("No se encontraron páginas o cuentas de Instagram Business conectadas.");
  std::string text = "Destinos orgánicos de Meta (" + std::to_string(targets->size()) + "):\n";
  for (const Target& target : *targets) {
    text += "• " + target.label + " — " + target.id + " (" + platform_word(target.platform) + ")\n";
  }
  return mcp::text_result(std::move(text));
}

}  // namespace postdeck
