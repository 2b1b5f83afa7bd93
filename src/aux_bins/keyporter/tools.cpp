// keyporter's tool table: every text a client sees in the tool list, in
// listing order, beside the reader and handler each name runs. Every tool is
// one broker call; its handler names the broker route.
#include "aux_bins/keyporter/tools.h"

#include <string>
#include <utility>

#include "mcp/tool_row.h"

namespace keyporter {

// Ties each tool name to its schema, its reader and its handler, and gives the handlers one way to
// answer. A reader turns the JSON arguments into a typed input or an error text; the handler takes
// that input, calls the broker and passes the outcome through this function. A failure thus
// becomes an error result that names the tool, and a success becomes a text result holding the
// reply.
mcp::ToolResult broker_result(std::string_view tool, base::TextOr answer) {
  // With a refused address the client reads "list_halvora_secrets failed: Halvora app bridge is
  // not loopback".
  if (!answer) return mcp::text_error(std::string(tool) + " failed: " + answer.error());
  return mcp::text_result(std::move(*answer));
}

namespace {

using mcp::object;
using mcp::row;
using mcp::string_map;
using mcp::text;

}  // namespace

// In each row the reader's success type must be the handler's parameter type: TerminalQuery for
// the two listing tools, Forwarded for the other two. The required lists tell the client what to
// send, but forwarded_inputs() accepts any arguments, so it does not stop a call lacking "key" and
// leaves that to the broker. Forwarded only points at the arguments, which must stay alive until
// the handler returns.
std::vector<mcp::Tool> tools() {
  return {
      row("list_halvora_secrets",
          "List Halvora secret names available to this workspace, including whether each is already "
          "authorized. Values are never returned. Use this to find the credential needed for the current "
          "task; if unauthorized, ask the user to approve it in Halvora.",
          object({{"terminalId", text("Current Halvora workspace id.")}}, {"terminalId"}), list_halvora_secrets_inputs,
          list_halvora_secrets),
      row("list_secret_capabilities",
          "List Halvora secret names authorized for opaque agent use. Returns names, HTTPS origin, auth mode "
          "and write permission; never values.",
          object({{"terminalId", text("Halvora terminal/workspace id; use __global__ for global secrets.")}},
                 {"terminalId"}),
          list_secret_capabilities_inputs, list_secret_capabilities),
      row("request_secret_authorization",
          "Create a visible Halvora approval request for a secret that has authorized=false. Call this "
          "immediately after choosing the needed secret; do not merely tell the user to configure it "
          "manually.",
          object({{"terminalId", text()}, {"key", text()}, {"url", text()}, {"method", text()}},
                 {"terminalId", "key", "url", "method"}),
          forwarded_inputs, request_secret_authorization),
      row("request_with_secret",
          "Ask Halvora to perform one HTTP request to the secret's authorized HTTPS origin with auth injected "
          "internally. The secret is never returned to the MCP client.",
          object({{"terminalId", text()},
                  {"key", text("Secret name from list_secret_capabilities.")},
                  {"url", text("Full HTTPS URL under the authorized origin.")},
                  {"method", text("HTTP method. GET/HEAD are read; mutating methods require allowWrite.")},
                  {"headers", string_map()},
                  {"body", text("Request body. To include another Halvora secret value without ever seeing it, "
                                "write {{halvora.secret:KEY}} where the value goes; that secret needs its own "
                                "send permission for this same origin.")}},
                 {"terminalId", "key", "url", "method"}),
          forwarded_inputs, request_with_secret),
  };
}

}  // namespace keyporter
