// postdeck: organic Facebook Page and Instagram posts over MCP stdio.
#include "approval_store.h"
#include "mcp/diagnostics.h"
#include "mcp/meta_token.h"
#include "mcp/stdio_loop.h"
#include "meta_social_client.h"
#include "tools.h"

int main() {
  mcp::start_diagnostic_log("postdeck");
  mcp::ignore_broken_pipe();
  mcp::log_start_up();
  // Start-up order: token, one HTTP client for the process, then the empty
  // approval store; all three live until the loop ends.
  postdeck::HttpMetaSocial graph(mcp::load_meta_user_token());
  postdeck::ApprovalStore approvals;
  postdeck::Publishing publishing{graph, approvals};

  mcp::serve_stdio({.name = "halvora-meta-social",
                    .tools = postdeck::tools(publishing),
                    .unknown_tool_prefix = "herramienta desconocida: "});
  return 0;
}
