/*
 * Builds a SalesAttribution from the JSON object that travels inside the tool call's own
 * arguments, without any request. InlineSalesAttributionAdapter::fetch runs the checks in sequence
 * and returns the message of the first that fails, so a result is either complete or an error. The
 * small readers above it return pointers into the payload or empty optionals, and fetch turns
 * those into messages. The adapter keeps no state between calls.
 */
#include "aux_bins/spendwatch/sales_attribution.h"

#include <cmath>
#include <limits>

#include "aux_bins/spendwatch/arguments.h"
#include "aux_bins/spendwatch/identifiers.h"
#include "aux_bins/spendwatch/text_checks.h"
#include "mcp/utf8.h"

namespace spendwatch {
namespace {

using Checked = std::expected<SalesAttribution, std::string>;

// The pointer refers into payload and is valid only while that object lives unchanged. A member
// holding JSON null counts as present, so nullptr means that the key is absent.
const nlohmann::json* payload_member(const nlohmann::json& payload, const char* key) {
  auto it = payload.find(key);
  return it == payload.end() ? nullptr : &*it;
}

// An absent member and one of another type both give nullptr, so the caller reports them with the
// same message.
const std::string* string_member(const nlohmann::json& payload, const char* key) {
  const nlohmann::json* value = payload_member(payload, key);
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// A label of 1 to 100 bytes on one line: it is printed inside the report.
std::optional<std::string> safe_source(const nlohmann::json& payload) {
  const std::string* text = string_member(payload, "source");
  if (text == nullptr) return std::nullopt;
  std::string_view trimmed = mcp::trim_unicode_white_space(*text);
  if (trimmed.empty() || trimmed.size() > 100) return std::nullopt;
  if (trimmed.find('\n') != std::string_view::npos || trimmed.find('\r') != std::string_view::npos) {
    return std::nullopt;
  }
  // The view points into the payload's string; the copy lets the label outlive it.
  return std::string(trimmed);
}

std::optional<std::string> iso_currency(const nlohmann::json& payload) {
  const std::string* text = string_member(payload, "currency");
  if (text == nullptr) return std::nullopt;
  std::string code(mcp::trim_unicode_white_space(*text));
  if (code.size() != 3) return std::nullopt;
  for (char& c : code) {
    // Raising the case first lets "eur" through as "EUR", while a digit, as in "E1R", still fails
    // the range test below.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return std::nullopt;
  }
  return code;
}

std::expected<std::optional<std::int64_t>, std::string> optional_orders(const nlohmann::json& payload) {
  const nlohmann::json* value = payload_member(payload, "orders");
  // Only an absent key means that no orders were given; an explicit null falls through the number
  // tests and is refused.
  if (value == nullptr) return std::nullopt;
  const std::string invalid = "sales_attribution.orders debe ser un entero no negativo";
  if (value->is_number_unsigned()) {
    auto orders = value->get<std::uint64_t>();
    // Checked before the cast: 9223372036854775808 is one above the int64 maximum and would turn
    // negative, so it is an error.
    if (orders > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(invalid);
    }
    return static_cast<std::int64_t>(orders);
  }
  // Unsigned values have already returned, so this handles the signed ones and refuses those below
  // zero. A float such as 3.0 is not an integer to the JSON library and is refused as well.
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return value->get<std::int64_t>();
  return std::unexpected(invalid);
}

}  // namespace

Checked InlineSalesAttributionAdapter::fetch(const nlohmann::json& arguments, const std::string& campaign_id,
                                             const DateRange& period) const {
  const nlohmann::json* payload = argument(arguments, "sales_attribution");
  // The readers below look up keys, so anything but an object is turned away first.
  if (payload == nullptr || !payload->is_object()) return std::unexpected("sales_attribution debe ser un objeto");

  SalesAttribution sales;
  auto source = safe_source(*payload);
  if (!source) return std::unexpected("sales_attribution.source es requerido y debe ser seguro");
  sales.source = std::move(*source);

  const std::string* payload_campaign = string_member(*payload, "campaign_id");
  if (payload_campaign == nullptr) return std::unexpected("sales_attribution.campaign_id es requerido");
  // Equality is not enough: the shared id must also pass is_identifier, so fetch does not depend
  // on its caller having checked campaign_id.
  if (*payload_campaign != campaign_id || !is_identifier(*payload_campaign)) {
    return std::unexpected("sales_attribution.campaign_id no coincide con la campaña");
  }
  sales.campaign_id = *payload_campaign;

  const std::string* start = string_member(*payload, "period_start");
  if (start == nullptr) return std::unexpected("sales_attribution.period_start es requerido");
  const std::string* end = string_member(*payload, "period_end");
  if (end == nullptr) return std::unexpected("sales_attribution.period_end es requerido");
  // Both ends must equal the report's own dates; a shorter or longer range is refused even if it
  // overlaps.
  if (!valid_iso_date(*start) || !valid_iso_date(*end) || *start != period.since || *end != period.until) {
    return std::unexpected("sales_attribution debe cubrir exactamente el periodo solicitado");
  }
  sales.period_start = *start;
  sales.period_end = *end;

  auto currency = iso_currency(*payload);
  if (!currency) return std::unexpected("sales_attribution.currency debe ser un código ISO 4217");
  sales.currency = std::move(*currency);

  const nlohmann::json* revenue = payload_member(*payload, "revenue");
  // The type test must come first, because get<double>() throws on a string or an object. The
  // negated comparison also catches NaN.
  if (revenue == nullptr || !revenue->is_number() || !(revenue->get<double>() >= 0) ||
      !std::isfinite(revenue->get<double>())) {
    return std::unexpected("sales_attribution.revenue debe ser un número no negativo");
  }
  sales.revenue = revenue->get<double>() + 0.0;  // -0 is printed as 0.00

  auto orders = optional_orders(*payload);
  if (!orders) return std::unexpected(orders.error());
  // The outer level was tested above; what is copied is the inner optional, which may be empty.
  sales.orders = *orders;
  return sales;
}

}  // namespace spendwatch
