#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace mcp {

inline constexpr const char* kProtocolVersion = "2024-11-05";
inline constexpr const char* kServerVersion = "0.3.1";

// What a server plugs into the shared loop: its name and its two operations.
struct Server {
  std::string name;  // serverInfo name
  std::function<nlohmann::json()> tool_definitions;
  // Returns a tool result built by text_result/text_error; never throws
  // by contract (the loop still turns a stray exception into a text_error).
  std::function<nlohmann::json(const std::string& name, const nlohmann::json& arguments)> call_tool;
};

// The response for one parsed message, or nothing for a notification.
std::optional<nlohmann::json> handle_request(const Server& server, const nlohmann::json& message);

}  // namespace mcp
