#pragma once
// The versioned schema of the shared database file. The desktop application
// applies the same list to the same file, so the list is a file format:
// entries are never edited, reordered or removed, only appended.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;

namespace db::schema {

// Entry i holds the SQL batch of version i + 1.
std::span<const std::string_view> migrations();

// Number of the newest version in `migrations()`.
std::size_t latest_version();

// The newest version recorded in the file's version table; 0 on any failure.
std::uint64_t recorded_version(sqlite3* connection);

// Creates the version table and applies, each in its own transaction, every
// migration newer than the recorded version. The error is SQLite's text.
std::expected<void, std::string> migrate(sqlite3* connection);

// The same over the first entries of a list: `list[i]` is version i + 1.
std::expected<void, std::string> migrate(sqlite3* connection, std::span<const std::string_view> list);

}  // namespace db::schema
