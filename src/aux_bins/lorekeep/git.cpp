// The one place lorekeep runs git. The commit capture runs inside whatever
// repository the hook fires in, and a repository is not trusted: its
// `.git/config` can name programs for git to run (a signature verifier, a
// file-system monitor, a pager, a transport for missing objects), and its
// working tree can hold a `git` of its own. The arguments are fixed by the
// caller; what git may do with them is narrowed through its environment:
//
// - Settings given through GIT_CONFIG_COUNT / GIT_CONFIG_KEY_n /
//   GIT_CONFIG_VALUE_n count as given on the command line and override every
//   configuration file. They switch off signature display (which would run
//   the verifier named by gpg.*.program for a signed commit), the file-system
//   monitor hook, the pager and credential helpers, make every signature
//   verifier `false` should one be asked for anyway, and allow no transport.
// - GIT_ALLOW_PROTOCOL empty allows no transport whatever the configuration
//   says (a partial clone would otherwise fetch a missing object through a
//   remote of the repository's choosing); GIT_NO_LAZY_FETCH says the same to
//   gits that know it.
// - No terminal prompt, no optional locks, `cat` as the pager.
//
// `git log` with a --format and without -p prints no patch, so diff drivers,
// text conversion filters and diff.external are never consulted.
//
// git is looked up, and runs, with only the absolute directories of PATH.
#include "aux_bins/lorekeep/git.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

#include <unistd.h>

extern char** environ;

namespace lorekeep {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kForcedConfig{{
    {"log.showSignature", "false"},
    {"gpg.program", "false"},
    {"gpg.openpgp.program", "false"},
    {"gpg.x509.program", "false"},
    {"gpg.ssh.program", "false"},
    {"core.fsmonitor", "false"},
    {"core.pager", "cat"},
    {"pager.log", "false"},
    {"credential.helper", ""},  // an empty value clears the list of helpers
    {"protocol.allow", "never"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kForcedVariables{{
    {"GIT_PAGER", "cat"},
    {"PAGER", "cat"},
    {"GIT_TERMINAL_PROMPT", "0"},
    {"GIT_OPTIONAL_LOCKS", "0"},
    {"GIT_ALLOW_PROTOCOL", ""},
    {"GIT_NO_LAZY_FETCH", "1"},
}};

std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

std::optional<std::size_t> number(std::string_view text) {
  std::size_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The number of settings the caller's own environment already passes this
// way; ours follow them, so that ours win. A count git would reject is
// dropped with its settings.
std::size_t inherited_config_count() {
  const char* text = std::getenv("GIT_CONFIG_COUNT");
  return text != nullptr ? number(text).value_or(0) : 0;
}

// Inherited variables that git would not read under the inherited count,
// or that would shadow ours, are dropped.
bool unused_config_variable(std::string_view name, std::size_t inherited) {
  for (std::string_view prefix : {std::string_view("GIT_CONFIG_KEY_"), std::string_view("GIT_CONFIG_VALUE_")}) {
    if (name.starts_with(prefix)) {
      const auto index = number(name.substr(prefix.size()));
      return !index || *index >= inherited;
    }
  }
  return false;
}

std::string joined_path(const std::vector<std::string>& directories) {
  std::string path;
  for (const auto& directory : directories) {
    if (!path.empty()) path += ':';
    path += directory;
  }
  return path;
}

std::vector<std::string> git_environment(const std::optional<std::string>& search_path) {
  std::vector<std::string> environment;
  const std::size_t inherited = inherited_config_count();
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = name_of(*entry);
    bool replaced = name == "PATH" || name == "GIT_CONFIG_COUNT" || unused_config_variable(name, inherited);
    for (const auto& [variable, value] : kForcedVariables) replaced = replaced || name == variable;
    if (!replaced) environment.emplace_back(*entry);
  }
  if (search_path) environment.push_back("PATH=" + *search_path);
  for (const auto& [variable, value] : kForcedVariables) {
    environment.push_back(std::string(variable) + "=" + std::string(value));
  }
  std::size_t index = inherited;
  for (const auto& [key, value] : kForcedConfig) {
    environment.push_back("GIT_CONFIG_KEY_" + std::to_string(index) + "=" + std::string(key));
    environment.push_back("GIT_CONFIG_VALUE_" + std::to_string(index) + "=" + std::string(value));
    ++index;
  }
  environment.push_back("GIT_CONFIG_COUNT=" + std::to_string(index));
  return environment;
}

}  // namespace

std::optional<ProcessOutput> run_git(const std::vector<std::string>& arguments) {
  // Without PATH, the system's default search path, as exec would use; git
  // then keeps its own default too.
  const char* inherited_path = std::getenv("PATH");
  std::optional<std::string> search_path;
  std::vector<std::string> directories;
  if (inherited_path != nullptr) {
    directories = absolute_search_path(inherited_path);
    search_path = joined_path(directories);
  } else {
    std::string fallback(::confstr(_CS_PATH, nullptr, 0), '\0');
    if (!fallback.empty()) fallback.resize(::confstr(_CS_PATH, fallback.data(), fallback.size()) - 1);
    directories = absolute_search_path(fallback);
  }
  const auto program = find_program("git", directories);
  if (!program) return std::nullopt;
  std::vector<std::string> argv{"git"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_captured(*program, argv, git_environment(search_path));
}

}  // namespace lorekeep
