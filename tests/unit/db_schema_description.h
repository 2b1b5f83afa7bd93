/*
 * Turns a live database and a hand-written schema text into the same form, a map from object
 * header to lines, so the two can be compared with ==. describe_schema walks the catalogue and
 * builds each table from its columns, foreign keys, indexes and CHECK clauses, while
 * parse_description splits the text into blocks. Both paths pass table lines through
 * normalized_block, which evens out spacing and sorts the lines whose order has no meaning. A new
 * kind of line therefore has to be written alike on both sides and, if its order is free, be known
 * to is_unordered_line.
 */
#pragma once
// Reads the schema of a database back into the block format of
// db_schema_golden.h, from SQLite's own catalogue (table_xinfo, index_list,
// index_xinfo, foreign_key_list) rather than from the SQL we wrote.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "db_schema_golden.h"
#include "db_test_support.h"

namespace db_test {

using SchemaDescription = std::map<std::string, std::vector<std::string>>;

// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// bytes outside ASCII.
inline bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Whitespace-insensitive form of SQL text: runs of white space become one
// space, and a space survives only between two word characters.
inline std::string canonical(const std::string& text) {
  std::string collapsed;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      // Leading white space is dropped here, and no two spaces ever stand side by side in
      // collapsed; the second pass relies on that when it looks one character ahead.
      if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
    } else {
      collapsed += c;
    }
  }
  std::string result;
  for (std::size_t i = 0; i < collapsed.size(); ++i) {
    if (collapsed[i] == ' ') {
      // "kind IN ( 'a',  'b' )" becomes "kind IN('a','b')": the space between "kind" and "IN"
      // stays, those next to a bracket, comma or quote go. Text inside quotes is treated the same
      // way, so the result is fit for comparing but not for running. The bound check covers a
      // trailing space.
      const bool between_words =
          !result.empty() && is_word_char(result.back()) && i + 1 < collapsed.size() && is_word_char(collapsed[i + 1]);
      if (!between_words) continue;
    }
    result += collapsed[i];
  }
  return result;
}

// Changes characters one for one, so a position found in the upper-case copy is valid in the
// original text. check_clauses and the WHERE handling depend on this.
inline std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Column lines keep their order; the constraint and index lines of a table
// are compared as a set.
inline bool is_unordered_line(const std::string& line) {
  // rfind with position 0 tests for a prefix. "unique" covers unique indexes too. A column whose
  // name begins with one of these words would be sorted with the constraints and lose its place in
  // the column order.
  for (const char* prefix : {"primary key", "unique", "foreign key", "check", "index"}) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

inline std::vector<std::string> normalized_block(const std::vector<std::string>& lines) {
  std::vector<std::string> ordered;
  std::vector<std::string> unordered;
  // Lines are brought to canonical form before the sort, so differences in spacing cannot change
  // the sorted order.
  for (const auto& line : lines) (is_unordered_line(line) ? unordered : ordered).push_back(canonical(line));
  std::sort(unordered.begin(), unordered.end());
  ordered.insert(ordered.end(), unordered.begin(), unordered.end());
  return ordered;
}

inline SchemaDescription parse_description(const std::string& text) {
  SchemaDescription description;
  std::istringstream input(text);
  std::string line;
  std::string current;
  std::vector<std::string> lines;
  // Stores the block collected so far. An empty header, as at the start or after several blank
  // lines, stores nothing, and lines without a header are dropped. A header that occurs twice
  // keeps its last block.
  auto flush = [&] {
    if (!current.empty()) description[current] = normalized_block(lines);
    current.clear();
    lines.clear();
  };
  while (std::getline(input, line)) {
    // Catches empty lines as well as lines of spaces, so the next branch can look at line[0].
    if (line.find_first_not_of(' ') == std::string::npos) {
      flush();
    } else if (line[0] != ' ') {
      flush();
      current = line;
    } else {
      lines.push_back(line.substr(line.find_first_not_of(' ')));
    }
  }
  // The text may end without a blank line, in which case the last block is still waiting to be
  // stored.
  flush();
  return description;
}

// The parenthesised text that starts at `open` (a '('), without the parens.
inline std::string balanced(const std::string& sql, std::size_t open) {
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = open; i < sql.size(); ++i) {
    const char c = sql[i];
    // A doubled quote inside a string flips the state twice and leaves it as it was, so '' needs
    // no special case. Brackets inside strings are not counted.
    if (c == '\'') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    // For "(a IN (0, 1))" the depth runs 1, 2, 1, 0, and the result is "a IN (0, 1)". If the
    // brackets never balance, everything from `open` onwards is returned instead.
    if (c == ')' && --depth == 0) return sql.substr(open + 1, i - open - 1);
  }
  return sql.substr(open);
}

inline std::vector<std::string> check_clauses(const std::string& sql) {
  std::vector<std::string> checks;
  // The search runs on the upper-case copy, but the clause is cut from the original, so names and
  // string values keep their case.
  const std::string upper_sql = upper(sql);
  for (std::size_t at = upper_sql.find("CHECK"); at != std::string::npos; at = upper_sql.find("CHECK", at + 5)) {
    // Refuses matches inside a longer word, such as "recheck"; the test for a following bracket
    // refuses "checked". In both cases the search goes on behind the five letters of the match.
    const bool word_start = at == 0 || !is_word_char(upper_sql[at - 1]);
    const std::size_t open = upper_sql.find_first_not_of(" \n\t", at + 5);
    if (!word_start || open == std::string::npos || upper_sql[open] != '(') continue;
    checks.push_back("check " + balanced(sql, open));
  }
  return checks;
}

inline std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// SQLite keeps a parenthesised default without its outer parentheses.
inline bool is_now_ms(const std::string& dflt) {
  const std::string now_ms = canonical(kNowMsDefault);
  return canonical(dflt) == now_ms || "(" + canonical(dflt) + ")" == now_ms;
}

inline std::vector<std::string> describe_columns(sqlite3* c, const std::string& table, const std::string& sql) {
  std::vector<std::string> lines;
  // quote() keeps the two cases apart: a column without a default gives the bare word NULL, any
  // default gives a quoted string. The fields are split at '|' below, so a default containing that
  // character would be cut in the wrong place.
  const auto columns = rows(
      c, "SELECT name, type, \"notnull\", quote(dflt_value), pk FROM pragma_table_xinfo('" + table + "') ORDER BY cid");
  // pk is the column's position in the key, starting at 1 and 0 outside it. Ordering by it gives
  // the key's own order, which may differ from the table's.
  const auto key_columns = rows(c, "SELECT name FROM pragma_table_xinfo('" + table + "') WHERE pk > 0 ORDER BY pk");
  for (const auto& row : columns) {
    std::vector<std::string> field;
    std::stringstream split(row);
    for (std::string part; std::getline(split, part, '|');) field.push_back(part);
    field.resize(5);
    std::string line = field[0] + " " + field[1];
    if (field[2] == "1") line += " NOT NULL";
    if (field[3] != "NULL") {
      // quote() wraps the default's SQL text in quotes; undo that.
      std::string dflt = field[3].substr(1, field[3].size() - 2);
      // The default 'folder' arrives as '''folder'''. Taking off the outer quotes leaves
      // ''folder'', and halving each pair gives 'folder'. The search resumes at at + 1 so that the
      // quote just kept is not paired up again with itself.
      for (std::size_t at = dflt.find("''"); at != std::string::npos; at = dflt.find("''", at + 1)) dflt.erase(at, 1);
      line += " DEFAULT " + (is_now_ms(dflt) ? std::string("now-ms") : dflt);
    }
    // A key of one column is marked on that column; a longer one gets a "primary key (...)" line
    // after the loop and no mark here.
    if (field[4] != "0" && key_columns.size() == 1) {
      line += " PK";
      // SQLite allows AUTOINCREMENT just on a single integer primary key, so finding the word
      // anywhere in the table's SQL is enough to place it on this column.
      if (upper(sql).find("AUTOINCREMENT") != std::string::npos) line += " AUTOINCREMENT";
    }
    lines.push_back(line);
  }
  if (key_columns.size() > 1) lines.push_back("primary key (" + joined(key_columns) + ")");
  return lines;
}

inline std::vector<std::string> describe_indexes(sqlite3* c, const std::string& table) {
  std::vector<std::string> lines;
  for (const auto& row : rows(c, "SELECT name, \"unique\", origin, partial FROM pragma_index_list('" + table + "')")) {
    std::vector<std::string> field;
    std::stringstream split(row);
    for (std::string part; std::getline(split, part, '|');) field.push_back(part);
    const std::string& name = field[0];
    if (field[2] == "pk") continue;  // the primary key, shown on its column
    // key = 1 leaves out the extra columns that SQLite stores in an index to find the row, such as
    // the rowid.
    const auto columns =
        rows(c, "SELECT name || CASE WHEN \"desc\" THEN ' DESC' ELSE '' END FROM pragma_index_xinfo('" + name +
                    "') WHERE key = 1 ORDER BY seqno");
    // Origin "u" is the index behind a UNIQUE constraint. Its name is made up by SQLite, so it is
    // left out and the line shows the constraint.
    if (field[2] == "u") {
      lines.push_back("unique (" + joined(columns) + ")");
      continue;
    }
    std::string line = std::string(field[1] == "1" ? "unique index " : "index ") + name + " (" + joined(columns) + ")";
    if (field[3] == "1") {
      const std::string sql = value(c, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '" + name + "'");
      // 7 is the length of " WHERE ". The word has to stand between two plain spaces in the SQL to
      // be found.
      line += " WHERE " + sql.substr(upper(sql).rfind(" WHERE ") + 7);
    }
    lines.push_back(line);
  }
  return lines;
}

inline std::vector<std::string> describe_foreign_keys(sqlite3* c, const std::string& table) {
  std::vector<std::string> lines;
  // One row per column of a key, so a key over several columns would give several lines. The
  // action on update is not read, and a change to it would go unnoticed.
  for (const auto& row : rows(c, "SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list('" +
                                     table + "') ORDER BY id, seq")) {
    std::vector<std::string> field;
    std::stringstream split(row);
    for (std::string part; std::getline(split, part, '|');) field.push_back(part);
    std::string line = "foreign key (" + field[0] + ") references " + field[1] + "(" + field[2] + ")";
    // NO ACTION is what SQLite reports when no action was declared, so it is left out.
    if (field[3] != "NO ACTION") line += " on delete " + field[3];
    lines.push_back(line);
  }
  return lines;
}

inline SchemaDescription describe_schema(sqlite3* c) {
  SchemaDescription description;
  const auto virtual_tables =
      rows(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%'");
  // FTS5 stores its data in ordinary tables named after the virtual one, such as
  // memories_fts_data. They are SQLite's affair and are skipped. A normal table named with such a
  // prefix would be skipped too.
  auto is_shadow = [&](const std::string& name) {
    return std::any_of(virtual_tables.begin(), virtual_tables.end(),
                       [&](const std::string& owner) { return name.rfind(owner + "_", 0) == 0; });
  };
  // Leaves out SQLite's own tables, such as sqlite_sequence, which appears once a table uses
  // AUTOINCREMENT.
  for (const auto& name : rows(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")) {
    const std::string sql = value(c, "SELECT sql FROM sqlite_master WHERE name = '" + name + "'");
    if (std::find(virtual_tables.begin(), virtual_tables.end(), name) != virtual_tables.end()) {
      // Keeps the module and its arguments, for example "USING fts5(...)". The columns of a
      // virtual table are not listed separately.
      description["virtual table " + name] = {canonical(sql.substr(upper(sql).find("USING")))};
      continue;
    }
    if (is_shadow(name)) continue;
    std::vector<std::string> lines = describe_columns(c, name, sql);
    // Both functions have the same signature, so one pointer type fits them. Their order does not
    // matter, as normalized_block sorts these lines.
    for (auto* part : {&describe_foreign_keys, &describe_indexes}) {
      const auto more = (*part)(c, name);
      lines.insert(lines.end(), more.begin(), more.end());
    }
    const auto checks = check_clauses(sql);
    lines.insert(lines.end(), checks.begin(), checks.end());
    description["table " + name] = normalized_block(lines);
  }
  for (const auto& name : rows(c, "SELECT name FROM sqlite_master WHERE type = 'trigger'")) {
    const std::string sql = canonical(value(c, "SELECT sql FROM sqlite_master WHERE name = '" + name + "'"));
    const std::size_t after_name = sql.find(name) + name.size();
    const std::size_t body = upper(sql).find(" BEGIN");
    // Keeps what stands between the name and BEGIN: "CREATE TRIGGER memories_ai AFTER INSERT ON
    // memories BEGIN ..." gives "AFTER INSERT ON memories". The statements in the body are not
    // compared.
    description["trigger " + name] = {canonical(sql.substr(after_name, body - after_name))};
  }
  for (const auto& name : rows(c, "SELECT name FROM sqlite_master WHERE type = 'view'")) {
    // A view is listed by name alone, which is enough to make one that the expected text lacks
    // show up as a difference.
    description["view " + name] = {};
  }
  return description;
}

inline SchemaDescription describe_schema(const db::Database& database) {
  return database.with_connection([](sqlite3* c) { return describe_schema(c); });
}

}  // namespace db_test
