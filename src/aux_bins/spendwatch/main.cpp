#include "aux_bins/spendwatch/meta_ads_client.h"
#include "aux_bins/spendwatch/tools.h"
#include "mcp/meta_token.h"
#include "mcp/stdio_loop.h"

int main() {
  mcp::ignore_broken_pipe();
  // The token is read once; the one Graph client lives as long as the process.
  spendwatch::HttpMetaAds meta(mcp::load_meta_user_token());
  mcp::Server server;
  server.name = "halvora-meta-ads";
  server.tools = spendwatch::tools(meta);
  server.unknown_tool_prefix = "herramienta desconocida: ";
  mcp::serve_stdio(server);
  return 0;
}
