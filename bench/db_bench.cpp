// Database-level figures for the benchmark report:
//   db_bench create <dir> <runs>        fresh file with every migration, per run
//   db_bench open <file> <runs>         open of an existing, current file
//   db_bench raw-search <file> <project> <limit> <queries-file>
//                                        the memory search statement through the
//                                        SQLite C API, one query per line
//   db_bench long-query <file> <project> <terms>...
//                                        one search of that many two-letter words,
//                                        expression building included, per count
//                                        (a refused search is timed too)
// Each prints one latency in microseconds per line.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "db/database.h"
#include "db/memory.h"

namespace {

using Clock = std::chrono::steady_clock;

double micros_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

int create_fresh(const std::filesystem::path& dir, int runs) {
  for (int i = 0; i < runs; ++i) {
    auto path = dir / ("fresh-" + std::to_string(i) + ".db");
    auto start = Clock::now();
    auto database = db::Database::open(path);
    double us = micros_since(start);
    if (!database) {
      std::fprintf(stderr, "open failed: %s\n", database.error().c_str());
      return 1;
    }
    std::printf("%.1f\n", us);
  }
  return 0;
}

int open_existing(const std::filesystem::path& file, int runs) {
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    auto database = db::Database::open(file);
    double us = micros_since(start);
    if (!database) {
      std::fprintf(stderr, "open failed: %s\n", database.error().c_str());
      return 1;
    }
    std::printf("%.1f\n", us);
  }
  return 0;
}

// The statement the search tool runs, prepared afresh per query as the tool does.
constexpr const char* kSearch =
    "SELECT m.* FROM memories m JOIN memories_fts f ON m.rowid = f.rowid WHERE memories_fts MATCH ?1 "
    "AND m.project_id = ?2 AND m.deleted = 0 ORDER BY rank LIMIT ?3";

int raw_search(const char* file, const char* project, int limit, const char* queries_file) {
  sqlite3* conn = nullptr;
  if (sqlite3_open_v2(file, &conn, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
  std::ifstream queries(queries_file);
  std::string query;
  while (std::getline(queries, query)) {
    auto start = Clock::now();
    auto match = db::build_fts_query(query);
    if (match) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(conn, kSearch, -1, &stmt, nullptr);
      sqlite3_bind_text(stmt, 1, match->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 2, project, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(stmt, 3, limit);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Read the columns the tool reads, so that both do the same work.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) (void)sqlite3_column_text(stmt, c);
      }
      sqlite3_finalize(stmt);
    }
    std::printf("%.1f\n", micros_since(start));
  }
  sqlite3_close(conn);
  return 0;
}

// A query of `words` two-letter words (aa, ab, ..., zz, then again): what a
// pasted log or a hostile client sends, each word the prefix of many stored
// words, so every term brings many postings. A query of more terms than a
// search allows is refused; its line times the refusal.
int long_query(const char* file, const char* project, char** counts, int count_total) {
  auto database = db::Database::open(file);
  if (!database) {
    std::fprintf(stderr, "open failed: %s\n", database.error().c_str());
    return 1;
  }
  for (int c = 0; c < count_total; ++c) {
    const long words = std::atol(counts[c]);
    std::string query;
    for (long i = 0; i < words; ++i) {
      query += static_cast<char>('a' + i / 26 % 26);
      query += static_cast<char>('a' + i % 26);
      query += ' ';
    }
    auto start = Clock::now();
    auto found = db::memory_search(*database, query, project, 20);
    double us = micros_since(start);
    if (!found) std::fprintf(stderr, "search failed: %s\n", found.error().c_str());
    std::printf("%ld %.1f\n", words, us);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "create" && argc == 4) return create_fresh(argv[2], std::atoi(argv[3]));
  if (mode == "open" && argc == 4) return open_existing(argv[2], std::atoi(argv[3]));
  if (mode == "raw-search" && argc == 6) return raw_search(argv[2], argv[3], std::atoi(argv[4]), argv[5]);
  if (mode == "long-query" && argc >= 5) return long_query(argv[2], argv[3], argv + 4, argc - 4);
  std::fprintf(stderr,
               "usage: db_bench create <dir> <runs> | open <file> <runs> | "
               "raw-search <file> <project> <limit> <queries> | long-query <file> <project> <words>...\n");
  return 2;
}
