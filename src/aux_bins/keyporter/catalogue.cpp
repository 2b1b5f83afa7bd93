/*
 * Builds a JSON array of tool descriptors, each with a name, a description and an input schema.
 * The small helpers make the schema parts, descriptor() wraps them in the common shape, and
 * tool_definitions() pushes the results in listing order, building everything anew on each call.
 * The same names and texts stand in the table in tools.cpp, so a change of wording concerns both
 * places.
 */
#include "aux_bins/keyporter/catalogue.h"

#include <utility>

namespace keyporter {
namespace {

using nlohmann::json;

// The JSON library turns a braced list into an object when every element is a pair starting with a
// string, and into an array otherwise: {{"type", "string"}} becomes {"type":"string"}, while
// {"terminalId"} becomes ["terminalId"]. The doubled braces therefore matter.
json string_property() { return {{"type", "string"}}; }

json string_property(const char* description) { return {{"description", description}, {"type", "string"}}; }

// Nothing here compares the two lists, so each name in `required` has to match a key of
// `properties` by hand.
json descriptor(const char* name, const char* description, json properties, json required) {
  return {{"name", name},
          {"description", description},
          {"inputSchema", {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}}}};
}

}  // namespace

json tool_definitions() {
  json tools = json::array();
  tools.push_back(descriptor(
      "list_halvora_secrets",
      "List Halvora secret names available to this workspace, including whether each is already authorized. "
      "Values are never returned. Use this to find the credential needed for the current task; if unauthorized, "
      "ask the user to approve it in Halvora.",
      {{"terminalId", string_property("Current Halvora workspace id.")}}, {"terminalId"}));
  tools.push_back(descriptor(
      "list_secret_capabilities",
      "List Halvora secret names authorized for opaque agent use. Returns names, HTTPS origin, auth mode and write "
      "permission; never values.",
      {{"terminalId", string_property("Halvora terminal/workspace id; use __global__ for global secrets.")}},
      {"terminalId"}));
  tools.push_back(descriptor(
      "request_secret_authorization",
      "Create a visible Halvora approval request for a secret that has authorized=false. Call this immediately "
      "after choosing the needed secret; do not merely tell the user to configure it manually.",
      {{"terminalId", string_property()}, {"key", string_property()}, {"url", string_property()},
       {"method", string_property()}},
      {"terminalId", "key", "url", "method"}));
  // "headers" and "body" are left out of the required list, so a plain GET needs neither;
  // "headers" takes free names but string values.
  tools.push_back(descriptor(
      "request_with_secret",
      "Ask Halvora to perform one HTTP request to the secret's authorized HTTPS origin with auth injected "
      "internally. The secret is never returned to the MCP client.",
      {{"terminalId", string_property()},
       {"key", string_property("Secret name from list_secret_capabilities.")},
       {"url", string_property("Full HTTPS URL under the authorized origin.")},
       {"method", string_property("HTTP method. GET/HEAD are read; mutating methods require allowWrite.")},
       {"headers", {{"type", "object"}, {"additionalProperties", {{"type", "string"}}}}},
       {"body", string_property(
                    "Request body. To include another Halvora secret value without ever seeing it, write "
                    "{{halvora.secret:KEY}} where the value goes; that secret needs its own send permission for "
                    "this same origin.")}},
      {"terminalId", "key", "url", "method"}));
  return tools;
}

}  // namespace keyporter
