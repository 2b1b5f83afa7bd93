#include "json_text.h"

#include <ostream>

namespace testing_support {

nlohmann::json json_from(std::string_view text) { return nlohmann::json::parse(text); }

}  // namespace testing_support

namespace nlohmann {

void PrintTo(const json& value, std::ostream* os) { *os << value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace nlohmann
