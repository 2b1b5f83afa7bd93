// postdeck: organic Facebook Page and Instagram posts over MCP stdio.
#include "approval_store.h"
#include "mcp/command_line.h"
#include "mcp/diagnostics.h"
#include "mcp/meta_token.h"
#include "mcp/stdio_loop.h"
#include "meta_social_client.h"
#include "tools.h"

namespace {

constexpr const char* kServerName = "halvora-meta-social";

constexpr mcp::HelpEntry kEnvironment[] = {
    mcp::kMetaTokenVariable,
    mcp::kGraphBaseVariable,
    {"HALVORA_FACEBOOK_WEB_BASE_URL", "origin of Facebook post links Meta does not give"},
    {"HALVORA_INSTAGRAM_WEB_BASE_URL", "origin of Instagram post links Meta does not give"},
    mcp::kNetworkStallVariable,
};

constexpr mcp::ProgramHelp kHelp = {
    .program = "postdeck",
    .server_name = kServerName,
    .summary = "Facebook Page and Instagram posts (prepare, approve, publish) for an AI assistant",
    .modes = {},
    .environment = kEnvironment,
    .data = mcp::kMetaTokenData,
};

}  // namespace

int main(int argc, char** argv) {
  if (auto status = mcp::answer_version_or_help(argc, argv, kHelp)) return *status;
  mcp::start_diagnostic_log("postdeck");
  mcp::ignore_broken_pipe();
  mcp::log_start_up();
  // Start-up order: token, one HTTP client for the process, then the empty
  // approval store; all three live until the loop ends.
  postdeck::HttpMetaSocial graph(mcp::load_meta_user_token());
  postdeck::ApprovalStore approvals;
  postdeck::Publishing publishing{graph, approvals};

  mcp::serve_stdio(
      {.name = kServerName, .tools = postdeck::tools(publishing), .unknown_tool_prefix = "herramienta desconocida: "});
  return 0;
}
