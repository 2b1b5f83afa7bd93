
/*
 * Drops a prepared post from the approval store by its id; a missing id and a refused discard both
 * become error results, and no Graph client is involved.
 */
#include "arguments.h"
#include "mcp/tool_result.h"
#include "tools.h"

namespace postdeck {

mcp::ToolResult cancel_post(ApprovalStore& store, const nlohmann::json& arguments) {
  auto approval_id = required_str(arguments, "approval_id");
  if (!approval_id) return mcp::text_error(approval_id.error());
  if (!store.discard(*approval_id)) return mcp::text_error("esta aprobación ya fue usada, cancelada o expiró");
  return mcp::text_result("Publicación preparada " + *approval_id + " cancelada. No se publicó nada.");
}

}  // namespace postdeck
