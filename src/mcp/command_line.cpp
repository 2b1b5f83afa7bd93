/*
 * Builds the version and help texts and answers the two options that ask for them. help_text joins
 * what the program supplies in ProgramHelp with the lines common to all programs, and
 * append_section lays out both the usage and the environment lists. answer_version_or_help picks
 * the text by the first argument and turns the outcome of writing it into an exit status.
 */
#include "mcp/command_line.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "mcp/app_data_dir.h"
#include "mcp/server.h"

namespace mcp {
namespace {

// Where `cmake --install` and the packages put the README, under their prefix.
constexpr std::string_view kReadme = "share/doc/halvora-servers/README.md";

// A section's lines, the texts lined up two spaces after the longest name.
void append_section(std::string& out, std::string_view title, const std::vector<HelpEntry>& entries) {
  // The width has to be known before the first line is written, hence two passes over the entries.
  std::size_t width = 0;
  for (const auto& entry : entries) width = std::max(width, entry.name.size());
  out.append(title).append(":\n");
  for (const auto& entry : entries) {
    // With a longest name of 9 characters, a name of 4 gets 9 - 4 + 2 = 7 spaces and the longest
    // gets 2, so the texts start in one column.
    out.append("  ").append(entry.name).append(width - entry.name.size() + 2, ' ').append(entry.text).append("\n");
  }
}

bool write_stdout(const std::string& text) {
  // stdout is buffered, so a full disk or closed pipe may show only at the flush; without it a
  // lost text could still count as written.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

}  // namespace

std::string version_text(std::string_view program) {
  return std::string(program).append(" ").append(server_version()).append("\n");
}

std::string help_text(const ProgramHelp& help) {
  const std::string program(help.program);
  std::string out =
      std::string(help.program).append(" ").append(server_version()).append(": ").append(help.summary).append("\n\n");

  // HelpEntry holds views, not strings. This text, like version_line and help_line below, is a
  // named local so that it outlives the append_section call that reads it; a temporary in the list
  // would leave a dangling view.
  const std::string serve = "serve MCP as \"" + std::string(help.server_name) + "\" over standard input and output";
  // The second entry has an empty name: its text is padded to the same column and reads as a
  // continuation of the first.
  std::vector<HelpEntry> modes = {{help.program, serve},
                                  {"", "(JSON-RPC 2.0, one message per line): an AI client starts it, see the README"}};
  modes.insert(modes.end(), help.modes.begin(), help.modes.end());
  const std::string version_line = program + " --version";
  const std::string help_line = program + " --help";
  modes.push_back({version_line, "print the version and exit"});
  modes.push_back({help_line, "print this help and exit"});
  append_section(out, "Usage", modes);

  std::vector<HelpEntry> environment(help.environment.begin(), help.environment.end());
  for (const auto& variable : app_data_dir_variables()) environment.push_back({variable.name, variable.meaning});
  environment.push_back({"HALVORA_LOG", "1: a diagnostic log on standard error (never a token or a tool's content)"});
  out.append("\n");
  append_section(out, "Environment", environment);

  const auto dir = app_data_dir();
  // The lookup is done for real, so the help shows the directory this user and environment would
  // get, next to the general rule.
  out.append("\nData: ")
      .append(help.data)
      .append("\nin the application data directory, ")
      .append(kApplicationId)
      .append(" in ")
      .append(app_data_dir_rule())
      .append(";\nhere: ")
      .append(dir ? dir->string() : std::string("none (no home directory)"))
      .append("\n\nREADME: ")
      .append(kReadme)
      .append(
          " under the prefix the programs are installed in\n(/usr for the Debian package, /opt/homebrew or /usr/local "
          "with Homebrew)\n");
  return out;
}

std::optional<int> answer_version_or_help(int argc, char** argv, const ProgramHelp& help) {
  // Without a first argument there is nothing to compare, and argv[1] must not be made into a
  // view.
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--version") return write_stdout(version_text(help.program)) ? 0 : 1;
  if (first == "--help") return write_stdout(help_text(help)) ? 0 : 1;
  return std::nullopt;
}

}  // namespace mcp
