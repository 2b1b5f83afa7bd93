// Rows of `memories` into Memory records. Columns are found by name so that
// any column order, and `m.*` over a join, maps the same way.
#include <map>

#include <sqlite3.h>

#include "base/text_or.h"
#include "base/utf8.h"
#include "db/memory.h"

namespace db {
namespace {

// Turns the row a statement currently stands on into a Memory, or into an error text for the first
// column that is absent or holds the wrong storage class. map_memory indexes the column names once
// per call, then pulls the fields one by one through typed getters, which check the stored type
// before they fetch the value. The caller must have stepped the statement onto a row, and still
// has to step and finalize it.
const char* type_name(int sqlite_type) {
  switch (sqlite_type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

// Borrows the statement, so a reader must not outlive it. Getters report two kinds of absence
// differently: an unknown column name is an error, while NULL is an empty optional or an error
// depending on the getter.
class RowReader {
 public:
  explicit RowReader(sqlite3_stmt* statement) : statement_(statement) {
    int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(statement, i);
      // emplace keeps the first index for a repeated name: if a join yields `id` at 0 and again at
      // 9, lookups give 0. The memory columns must therefore come first in such a select.
      if (name != nullptr) columns_.emplace(name, i);
    }
  }

  std::expected<int, std::string> index_of(const std::string& name) const {
    auto found = columns_.find(name);
    if (found == columns_.end()) return std::unexpected("Invalid column name: " + name);
    return found->second;
  }

  // The index is zero-based, so a NULL title in the fourth column reads "Invalid column type Null
  // at index: 3, name: title".
  std::string wrong_type(int index, const std::string& name) const {
    return std::string("Invalid column type ") + type_name(sqlite3_column_type(statement_, index)) +
           " at index: " + std::to_string(index) + ", name: " + name;
  }

  // The column's index when it holds a value of `sqlite_type`; nothing when it is NULL.
  std::expected<std::optional<int>, std::string> column_holding(const std::string& name, int sqlite_type) const {
    auto index = index_of(name);
    if (!index) return std::unexpected(index.error());
    // The type has to be read before any value is fetched, because SQLite's accessors may convert
    // the value and leave its reported type undefined.
    int type = sqlite3_column_type(statement_, *index);
    if (type == SQLITE_NULL) return std::optional<int>();
    if (type != sqlite_type) return std::unexpected(wrong_type(*index, name));
    return std::optional<int>(*index);
  }

  // Text columns are shown to clients as JSON text: bytes that are not UTF-8
  // become U+FFFD rather than failing the whole read.
  std::expected<std::optional<std::string>, std::string> optional_text(const std::string& name) const {
    auto index = column_holding(name, SQLITE_TEXT);
    if (!index) return std::unexpected(index.error());
    if (!*index) return std::optional<std::string>();
    // Fetch the text before its byte count, so that the count describes the UTF-8 form. The
    // pointer belongs to SQLite and lasts only until the next step, conversion or finalize.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, **index));
    auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, **index));
    return std::optional<std::string>(base::utf8_lossy(std::string_view(bytes == nullptr ? "" : bytes, size)));
  }

  base::TextOr text(const std::string& name) const {
    auto value = optional_text(name);
    if (!value) return std::unexpected(value.error());
    // optional_text has already found this name, so index_of cannot fail here and is dereferenced
    // unchecked.
    if (!*value) return std::unexpected(wrong_type(*index_of(name), name));
    return std::move(**value);
  }

  // No conversion takes place: a value stored as REAL, even 5.0, is an error.
  std::expected<std::optional<std::int64_t>, std::string> optional_integer(const std::string& name) const {
    auto index = column_holding(name, SQLITE_INTEGER);
    if (!index) return std::unexpected(index.error());
    if (!*index) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(sqlite3_column_int64(statement_, **index));
  }

  std::expected<std::int64_t, std::string> integer(const std::string& name) const {
    auto value = optional_integer(name);
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::unexpected(wrong_type(*index_of(name), name));
    return **value;
  }

  // REAL, or an INTEGER such as 1 written by another program.
  std::expected<double, std::string> real(const std::string& name) const {
    auto index = index_of(name);
    if (!index) return std::unexpected(index.error());
    int type = sqlite3_column_type(statement_, *index);
    if (type == SQLITE_FLOAT) return sqlite3_column_double(statement_, *index);
    if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(statement_, *index));
    // NULL ends up here too, so a real column is always required.
    return std::unexpected(wrong_type(*index, name));
  }

 private:
  sqlite3_stmt* statement_;
  std::map<std::string, int> columns_;
};

}  // namespace

std::expected<Memory, std::string> map_memory(sqlite3_stmt* statement) {
  RowReader row(statement);
  Memory memory;
  // Returns the error, so an empty result means success, the reverse of the getters.
  auto read_text = [&](const char* name, std::string& into) -> std::optional<std::string> {
    auto value = row.text(name);
    if (!value) return value.error();
    into = std::move(*value);
    return std::nullopt;
  };
  // The first pair spells out its type so that the list's element type can be deduced; the rest
  // follow it.
  for (auto [name, into] : {std::pair<const char*, std::string*>{"id", &memory.id},
                            {"project_id", &memory.project_id},
                            {"type", &memory.type},
                            {"title", &memory.title},
                            {"content", &memory.content}}) {
    if (auto error = read_text(name, *into)) return std::unexpected(*error);
  }
  std::string tag_text;
  if (auto error = read_text("tags", tag_text)) return std::unexpected(*error);
  // Splits at Unicode white space: "a  b" gives two tags and empty text gives none, whereas NULL
  // has already failed above.
  memory.tags = split_tags(tag_text);

  auto source = row.optional_text("source");
  if (!source) return std::unexpected(source.error());
  memory.source = std::move(*source);

  auto confidence = row.real("confidence");
  if (!confidence) return std::unexpected(confidence.error());
  memory.confidence = *confidence;

  auto created_at = row.integer("created_at");
  if (!created_at) return std::unexpected(created_at.error());
  memory.created_at = *created_at;
  auto updated_at = row.integer("updated_at");
  if (!updated_at) return std::unexpected(updated_at.error());
  memory.updated_at = *updated_at;
  auto deleted = row.integer("deleted");
  if (!deleted) return std::unexpected(deleted.error());
  // Any nonzero integer counts as deleted.
  memory.deleted = *deleted != 0;
  auto deleted_at = row.optional_integer("deleted_at");
  if (!deleted_at) return std::unexpected(deleted_at.error());
  memory.deleted_at = *deleted_at;
  return memory;
}

}  // namespace db
