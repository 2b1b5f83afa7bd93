#pragma once
// The two options every program answers the same way, `--version` and
// `--help`: looked for in the first argument only (the whole text, letter case
// as written) and answered on standard output before the program opens its
// database, reads standard input or contacts anyone. Every other argument is
// left to the program exactly as before (lorekeep's command words; the other
// three ignore their arguments).
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mcp {

// One line of a help section: a command line or a variable, and what it does.
struct HelpEntry {
  std::string_view name;
  std::string_view text;
};

// Variables that more than one program reads, worded once.
inline constexpr HelpEntry kMetaTokenVariable = {"META_USER_ACCESS_TOKEN",
                                                 "Meta user access token (default: the file meta_user_token)"};
inline constexpr HelpEntry kGraphBaseVariable = {"HALVORA_GRAPH_API_BASE_URL",
                                                 "Graph API origin (default: https://graph.facebook.com)"};
inline constexpr HelpEntry kNetworkStallVariable = {
    "HALVORA_NETWORK_STALL_SECONDS", "give up a call in which no byte moves for this long (default: 120)"};
inline constexpr std::string_view kMetaTokenData =
    "meta_user_token (the Meta token the Halvora desktop application keeps), read at start-up,";

// What a program's `--help` says beyond what all four share (serving MCP,
// the two options, HOME, XDG_DATA_HOME and HALVORA_LOG, where the data
// directory is and where the README is).
struct ProgramHelp {
  std::string_view program;                // "lorekeep"
  std::string_view server_name;            // "halvora-memory", as initialize names it
  std::string_view summary;                // what the program is, one line
  std::span<const HelpEntry> modes;        // command lines other than serving MCP
  std::span<const HelpEntry> environment;  // the program's own variables
  std::string_view data;                   // what it uses in the application data directory
};

// "<program> <version>" and a line break.
std::string version_text(std::string_view program);

// The whole `--help` text.
std::string help_text(const ProgramHelp& help);

// When the first argument is `--version` or `--help`: writes its text to
// standard output and gives the exit status (0, or 1 when the text could not
// be written). Otherwise nothing: the program goes on as usual.
[[nodiscard]] std::optional<int> answer_version_or_help(int argc, char** argv, const ProgramHelp& help);

}  // namespace mcp
