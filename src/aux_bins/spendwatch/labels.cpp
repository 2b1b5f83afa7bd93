/*
 * Turns status fields of Graph answers into text for the user. Both functions look fields up
 * through one helper that accepts any JSON value, so a missing field or a wrong type ends in a
 * fallback label instead of an exception.
 */
#include "aux_bins/spendwatch/labels.h"

#include <cstdint>

namespace spendwatch {
namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::string campaign_status(const nlohmann::json& campaign) {
  // Order matters: effective_status wins, and status is used only when the first is absent or not
  // a string.
  for (const char* key : {"effective_status", "status"}) {
    const nlohmann::json* value = member(campaign, key);
    if (value != nullptr && value->is_string()) return value->get<std::string>();
  }
  return "UNKNOWN";
}

std::string account_status_label(const nlohmann::json& account) {
  const nlohmann::json* value = member(account, "account_status");
  if (value == nullptr || !value->is_number_integer()) return "desconocido";
  // The library counts unsigned values as integers too, and converting one this large to int64_t
  // would give a wrong, negative code.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return "desconocido";  // not a signed 64-bit integer
  }
  auto code = value->get<std::int64_t>();
  switch (code) {
    case 1: return "activa";
    case 2: return "deshabilitada";
    case 3: return "sin liquidar";
    case 7: return "en revisión de riesgo";
    case 8: return "liquidación pendiente";
    case 9: return "en periodo de gracia";
    case 100: return "cierre pendiente";
    case 101: return "cerrada";
    default: return "código " + std::to_string(code);
  }
}

}  // namespace spendwatch
