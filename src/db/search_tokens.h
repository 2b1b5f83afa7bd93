#pragma once
// The size of a search as the full-text index runs it.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

struct sqlite3;

namespace db {

// How many tokens the search statement runs for the query `text`: each term
// build_fts_query makes of it becomes a phrase, which the index's own
// tokenizer splits as it does at MATCH time (a letter of category So such as
// U+24B6 is a separator there, so one term can be thousands of tokens). A
// term that splits into no token counts as one: the statement still builds
// an operand for it. Runs no statement on the file; the caller holds the
// handle's mutex. The error is SQLite's text.
std::expected<std::size_t, std::string> count_search_tokens(sqlite3* connection, std::string_view text);

}  // namespace db
