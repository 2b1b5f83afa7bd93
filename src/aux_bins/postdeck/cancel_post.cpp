
/*
 * Cancels a prepared post by discarding its store entry, without a Graph call.
 */
#include "mcp/arguments.h"
#include "mcp/tool_result.h"
#include "tools.h"

namespace postdeck {

base::TextOr approval_id_inputs(const nlohmann::json& arguments) { return mcp::required_str(arguments, "approval_id"); }

mcp::ToolResult meta_social_cancel_post(Publishing& publishing, const std::string& approval_id) {
  // An entry past its lifetime but still stored is cancelled like a current one.
  if (!publishing.store.discard(approval_id))
    return mcp::text_error("esta aprobación ya fue usada, cancelada o expiró");
  return mcp::text_result("Publicación preparada " + approval_id + " cancelada. No se publicó nada.");
}

}  // namespace postdeck
