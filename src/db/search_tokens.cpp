#include "db/search_tokens.h"

#include <climits>
#include <functional>
#include <memory>

#include <sqlite3.h>

#include "db/memory.h"

namespace db {
namespace {

// memories_fts is created without a tokenize option (schema version 21, a
// shared file format): it uses FTS5's default tokenizer (unicode61) with no
// arguments, which is what FTS5 gives for no name and no arguments.
constexpr const char* kIndexTokenizerName = nullptr;

// FTS5's interface on this connection, handed out through a pointer bound to
// `SELECT fts5(?1)`. The statement reads no table.
std::expected<fts5_api*, std::string> fts5_interface(sqlite3* connection) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return std::unexpected(std::string(sqlite3_errmsg(connection)));
  }
  fts5_api* api = nullptr;
  sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (api == nullptr) return std::unexpected(std::string("full-text search is not available"));
  return api;
}

struct TokenizerDeleter {
  void (*destroy)(Fts5Tokenizer*) = nullptr;
  void operator()(Fts5Tokenizer* tokenizer) const { destroy(tokenizer); }
};

// Called by the tokenizer for each token; it only counts, and cannot throw.
int count_token(void* context, int /*flags*/, const char* /*token*/, int /*size*/, int /*start*/,
                int /*end*/) noexcept {
  ++*static_cast<std::size_t*>(context);
  return SQLITE_OK;
}

}  // namespace

std::expected<std::size_t, std::string> count_search_tokens(sqlite3* connection, std::string_view text) {
  auto api = fts5_interface(connection);
  if (!api) return std::unexpected(api.error());
  void* module_context = nullptr;
  fts5_tokenizer module{};
  int rc = (*api)->xFindTokenizer(*api, kIndexTokenizerName, &module_context, &module);
  Fts5Tokenizer* raw = nullptr;
  if (rc == SQLITE_OK) rc = module.xCreate(module_context, nullptr, 0, &raw);
  if (rc != SQLITE_OK) return std::unexpected(std::string(sqlite3_errstr(rc)));
  const std::unique_ptr<Fts5Tokenizer, TokenizerDeleter> tokenizer(raw, TokenizerDeleter{module.xDelete});

  std::size_t total = 0;
  for_each_fts_term(text, [&](std::string_view term) {
    if (rc != SQLITE_OK) return;
    if (term.size() > static_cast<std::size_t>(INT_MAX)) {
      // More than the tokenizer takes at once (and than SQLite binds): each
      // token is at least one byte, so its bytes bound its tokens.
      total += term.size();
      return;
    }
    std::size_t tokens = 0;
    rc = module.xTokenize(tokenizer.get(), &tokens, FTS5_TOKENIZE_QUERY | FTS5_TOKENIZE_PREFIX, term.data(),
                          static_cast<int>(term.size()), count_token);
    total += tokens > 0 ? tokens : 1;
  });
  if (rc != SQLITE_OK) return std::unexpected(std::string(sqlite3_errstr(rc)));
  return total;
}

}  // namespace db
