#pragma once
// Where the desktop application's secret broker listens, and the bearer token
// it expects. The application rewrites the discovery file whenever the broker
// restarts, so it is read anew for every broker call.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace keyporter {

inline constexpr const char* kDiscoveryFileVariable = "HALVORA_AGENT_SECRET_BROKER_FILE";
inline constexpr const char* kDiscoveryFileName = "agent-secret-broker.json";

struct Discovery {
  std::string base_url;  // "baseUrl"
  std::string token;     // "token": never printed anywhere
};

// The variable's value when it is valid UTF-8 and not blank (used exactly as
// set), else agent-secret-broker.json in the application data directory.
std::expected<std::filesystem::path, std::string> discovery_path();

// The discovery JSON: an object with string members baseUrl and token; other
// members are ignored. Errors never quote the file's content.
std::expected<Discovery, std::string> parse_discovery(std::string_view bytes);

// Locates, reads and parses the discovery file.
std::expected<Discovery, std::string> read_discovery();

}  // namespace keyporter
