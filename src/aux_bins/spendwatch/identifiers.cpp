/*
 * Brings ad account ids into their "act_" form and vets the ids that Meta returns before they are
 * used in later calls.
 */
#include "aux_bins/spendwatch/identifiers.h"

#include "aux_bins/spendwatch/graph_values.h"
#include "base/text_or.h"
#include "base/utf8.h"

namespace spendwatch {

std::string normalize_ad_account_id(std::string_view text) {
  std::string_view trimmed = base::trim_unicode_white_space(text);
  // An existing prefix is not doubled: "act_123" stays as it is, " 123 " becomes "act_123".
  if (trimmed.starts_with("act_")) return std::string(trimmed);
  return "act_" + std::string(trimmed);
}

base::TextOr response_id(const nlohmann::json& answer, std::string_view what) {
  auto id = text_member(answer, "id");
  if (id && is_identifier(*id)) return *id;
  return std::unexpected("Meta no devolvió un id válido para " + std::string(what));
}

}  // namespace spendwatch
