#pragma once
// The JSON library's parser and printer are large templates: compiled once in
// the tests' support library rather than in every test file that reads a JSON
// literal or shows a value in a failed expectation.
#include <iosfwd>
#include <string_view>

#include <nlohmann/json.hpp>

namespace testing_support {

// The library's own reading of the text (nlohmann::json::parse): throws on
// text that is not JSON, as it does.
nlohmann::json json_from(std::string_view text);

}  // namespace testing_support

namespace nlohmann {

// How GoogleTest shows a JSON value: its compact text, invalid UTF-8 replaced.
void PrintTo(const json& value, std::ostream* os);

}  // namespace nlohmann
