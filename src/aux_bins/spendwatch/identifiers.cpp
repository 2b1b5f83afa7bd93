#include "aux_bins/spendwatch/identifiers.h"

#include <nlohmann/json.hpp>

#include "base/utf8.h"

namespace spendwatch {

std::string normalize_ad_account_id(std::string_view text) {
  std::string_view trimmed = base::trim_unicode_white_space(text);
  if (trimmed.starts_with("act_")) return std::string(trimmed);
  return "act_" + std::string(trimmed);
}

std::expected<std::string, std::string> response_id(const nlohmann::json& answer, std::string_view what) {
  if (answer.is_object()) {
    auto id = answer.find("id");
    if (id != answer.end() && id->is_string() && is_identifier(id->get_ref<const std::string&>())) {
      return id->get<std::string>();
    }
  }
  return std::unexpected("Meta no devolvió un id válido para " + std::string(what));
}

}  // namespace spendwatch
