// Connects the official MCP TypeScript SDK client to one server over stdio,
// lists its tools and calls one: proof that an off-the-shelf client speaks
// our protocol version. Usage: node check.mjs <binary> <tool> [json-arguments]
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [binary, tool, args = "{}"] = process.argv.slice(2);
const home = process.env.HALVORA_CHECK_HOME ?? process.env.HOME;
const env = { PATH: process.env.PATH, HOME: home, LANG: "C.UTF-8" };
for (const key of ["HALVORA_GRAPH_API_BASE_URL", "META_USER_ACCESS_TOKEN", "HALVORA_AGENT_SECRET_BROKER_FILE", "ASAN_OPTIONS", "UBSAN_OPTIONS"]) {
  if (process.env[key] !== undefined) env[key] = process.env[key];
}

const transport = new StdioClientTransport({ command: binary, args: [], env, stderr: "pipe" });
const client = new Client({ name: "halvora-client-check", version: "1.0.0" });
await client.connect(transport);
const info = client.getServerVersion();
const { tools } = await client.listTools();
const result = await client.callTool({ name: tool, arguments: JSON.parse(args) });
await client.close();
console.log(JSON.stringify({ server: info.name, version: info.version, tools: tools.map((t) => t.name), result }));
