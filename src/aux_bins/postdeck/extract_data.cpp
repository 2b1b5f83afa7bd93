/*
 * Sorts a Graph answer into a value or an error text by checks whose order matters: the empty body
 * first, since it would not parse, then the parse, then the "error" member, and the bare status
 * last, so that Meta's own message is preferred to a status number.
 */
#include "extract_data.h"

#include "mcp/json_line_parser.h"
#include "mcp/utf8.h"

namespace postdeck {
namespace {

bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

std::string graph_error_message(const nlohmann::json& error) {
  if (error.is_object()) {
    auto message = error.find("message");
    if (message != error.end() && message->is_string()) return message->get<std::string>();
  }
  return "error desconocido";
}

}  // namespace

GraphResult extract_data(std::string_view body, std::uint16_t status) {
  const std::string status_text = std::to_string(status);
  if (mcp::trim_unicode_white_space(body).empty()) {
    if (is_success(status)) return nlohmann::json();
    return std::unexpected("Meta respondió vacío (HTTP " + status_text + ")");
  }
  auto parsed = mcp::parse_json(body);
  if (!parsed) return std::unexpected("respuesta inesperada de Meta (HTTP " + status_text + ")");
  const nlohmann::json& value = *parsed;
  if (value.is_object()) {
    auto error = value.find("error");
    // The key alone decides: an "error" that is null or has no string message still fails, with
    // "error desconocido".
    if (error != value.end()) {
      std::string message = graph_error_message(*error);
      if (status == 401 || status == 403) message = "token inválido, expirado o sin permisos: " + message;
      return std::unexpected(std::move(message));
    }
  }
  if (!is_success(status)) return std::unexpected("Meta respondió con un error HTTP " + status_text);
  // `value` refers into `parsed`, so the move waits until the last check is done.
  return std::move(parsed).value();
}

}  // namespace postdeck
