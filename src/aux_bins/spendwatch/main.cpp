#include "aux_bins/spendwatch/meta_ads_client.h"
#include "aux_bins/spendwatch/tools.h"
#include "mcp/diagnostics.h"
#include "mcp/meta_token.h"
#include "mcp/stdio_loop.h"

int main() {
  mcp::start_diagnostic_log("spendwatch");
  mcp::ignore_broken_pipe();
  mcp::log_start_up();
  // The token is read once; the one Graph client lives as long as the process.
  spendwatch::HttpMetaAds meta(mcp::load_meta_user_token());
  mcp::serve_stdio({.name = "halvora-meta-ads",
                    .tools = spendwatch::tools(meta),
                    .unknown_tool_prefix = "herramienta desconocida: "});
  return 0;
}
