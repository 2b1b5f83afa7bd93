/*
 * Starts the spendwatch tool server: answers version or help requests, prepares logging, loads the
 * Meta token, then serves tools over standard input and output until the loop returns.
 */
#include "aux_bins/spendwatch/meta_ads_client.h"
#include "aux_bins/spendwatch/tools.h"
#include "mcp/command_line.h"
#include "mcp/diagnostics.h"
#include "mcp/meta_token.h"
#include "mcp/stdio_loop.h"

namespace {

constexpr const char* kServerName = "halvora-meta-ads";

constexpr mcp::HelpEntry kEnvironment[] = {
    mcp::kMetaTokenVariable,
    mcp::kGraphBaseVariable,
    mcp::kNetworkStallVariable,
};

constexpr mcp::ProgramHelp kHelp = {
    .program = "spendwatch",
    .server_name = kServerName,
    .summary = "Meta Ads reports and guarded changes (preview, then confirm) for an AI assistant",
    .modes = {},
    .environment = kEnvironment,
    .data = mcp::kMetaTokenData,
};

}  // namespace

int main(int argc, char** argv) {
  // Runs first, so asking for help or the version neither starts the log nor reads the token.
  if (auto status = mcp::answer_version_or_help(argc, argv, kHelp)) return *status;
  mcp::start_diagnostic_log("spendwatch");
  mcp::ignore_broken_pipe();
  mcp::log_start_up();
  // The token is read once; the one Graph client lives as long as the process.
  spendwatch::HttpMetaAds meta(mcp::load_meta_user_token());
  // The tools are built on meta, which is declared before this call and so outlives the whole
  // loop.
  mcp::serve_stdio(
      {.name = kServerName, .tools = spendwatch::tools(meta), .unknown_tool_prefix = "herramienta desconocida: "});
  return 0;
}
