// Memory records against a real database file: tag text, query building,
// storing, ranked search and listing.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/database.h"
#include "db/memory.h"

namespace {

using db::Memory;
using db::MemoryEvent;

// Each case is checked in two steps: the tags joined, then the joined text split. The two are not
// inverses, since a tag holding a space comes back as two: "oauth flow" and "supabase" join to
// "oauth flow supabase" and split into three.
TEST(MemoryTags, JoinAndSplitOnUnicodeWhiteSpace) {
  struct Case {
    std::vector<std::string> tags;
    std::string joined;
    std::vector<std::string> split;
  };
  const Case cases[] = {
      {{"oauth flow", "supabase"}, "oauth flow supabase", {"oauth", "flow", "supabase"}},
      {{}, "", {}},
      {{"", "  ", "a"}, "a", {"a"}},
      {{"dup", "dup"}, "dup dup", {"dup", "dup"}},
      {{"Case\tKept\n"}, "Case Kept", {"Case", "Kept"}},
      // U+3000 ideographic space and U+00A0 no-break space separate; U+200B (not white space) does not.
      {{"a\u3000b\u00a0c", "x\u200by"}, "a b c x\u200by", {"a", "b", "c", "x\u200by"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db::join_tags(c.tags), c.joined);
    EXPECT_EQ(db::split_tags(c.joined), c.split);
  }
  // Space at either end, or several spaces in a row, must not yield an empty tag. U+2003 is an em
  // space.
  EXPECT_EQ(db::split_tags("  a \u2003 b  "), (std::vector<std::string>{"a", "b"}));
  // The byte 0xff is not valid UTF-8. It must stay in its tag unchanged and must not stop the
  // space after it from separating.
  EXPECT_EQ(db::split_tags("a\xff b"), (std::vector<std::string>{"a\xff", "b"}));
}

// Each run of letters or digits becomes a quoted prefix term, and the terms are joined with OR.
// The quotes matter: a bare AND would be an operator to FTS5, while "AND"* is a word to look for.
// In "v2.0 x²" the dot and the space separate, giving v2, 0 and x².
TEST(FtsQuery, QuotedPrefixTermsOfLettersAndDigits) {
  struct Case {
    const char* text;
    // Holds nullopt when the text has no term at all, which callers can tell apart from a query
    // string.
    std::optional<std::string> query;
  };
  const Case cases[] = {
      {"oauth supabase auth_login", R"("oauth"* OR "supabase"* OR "auth"* OR "login"*)"},
      {"---", std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
      {"\"quoted\" AND (x)", R"("quoted"* OR "AND"* OR "x"*)"},
      {"café", "\"café\"*"},
      {"über-Straße", "\"über\"* OR \"Straße\"*"},
      {"日本語 テスト", "\"日本語\"* OR \"テスト\"*"},
      {"привет,мир", "\"привет\"* OR \"мир\"*"},
      {"v2.0 x²", "\"v2\"* OR \"0\"* OR \"x²\"*"},
      {"🔥fire🔥", "\"fire\"*"},
      {"a*b^c", "\"a\"* OR \"b\"* OR \"c\"*"},
      {"ab\xff"
       "cd",
       "\"ab\"* OR \"cd\"*"},  // a byte that is not UTF-8 separates
  };
  for (const auto& c : cases) EXPECT_EQ(db::build_fts_query(c.text), c.query) << c.text;
}

// The work FTS5's parser does for an OR expression: it gathers a list's
// operands into one node, copying the terms gathered so far at each OR.
struct OrShape {
  // Counts the terms of nested lists too, not just those directly in this one.
  std::size_t terms = 0;
  // Every operand after the first adds the number of terms gathered up to and including it. A flat
  // chain of four costs 2 + 3 + 4 = 9, while two groups of two cost 2 + 2 inside and 4 outside, 8
  // in all.
  std::size_t copies = 0;
  std::size_t depth = 0;   // parentheses inside one another
  std::size_t widest = 0;  // operands of the longest list
};

// Reads one list of operands joined by " OR " up to a ')' or the end.
OrShape measure_or_list(std::string_view& rest) {
  // The view is consumed in place through the reference, so a nested call leaves it at the group's
  // closing parenthesis and the outermost call leaves whatever follows the list.
  OrShape shape;
  std::size_t operands = 0;
  for (;;) {
    std::size_t operand_terms = 1;
    if (rest.starts_with('(')) {
      rest.remove_prefix(1);
      const OrShape inner = measure_or_list(rest);
      EXPECT_TRUE(rest.starts_with(')'));
      rest.remove_prefix(1);
      operand_terms = inner.terms;
      // The cost inside a group is paid once; the outer list then counts the group as a single
      // operand carrying all its terms.
      shape.copies += inner.copies;
      shape.depth = std::max(shape.depth, inner.depth + 1);
      shape.widest = std::max(shape.widest, inner.widest);
    } else {
      // A term holds letters and digits only, so the first quote followed by a star is its end.
      const auto end = rest.find("\"*");
      EXPECT_NE(end, std::string_view::npos);
      // A failed EXPECT does not stop the function. If no end was found, npos + 2 wraps round to
      // 1, and the minimum keeps the cut within what is left.
      rest.remove_prefix(std::min(end + 2, rest.size()));
    }
    shape.terms += operand_terms;
    // The first operand has no OR before it and so copies nothing.
    if (++operands > 1) shape.copies += shape.terms;
    if (!rest.starts_with(" OR ")) break;
    rest.remove_prefix(4);
  }
  shape.widest = std::max(shape.widest, operands);
  return shape;
}

// A query of many words stays the same chain of terms, grouped so that the
// parser's work grows as n log n rather than n squared, and nested shallowly
// enough for its fixed stack.
TEST(FtsQuery, LongQueryCostsTheParserNLogN) {
  constexpr std::size_t kTerms = 300'000;
  std::string text;
  std::string flat;
  // Builds the input and the expected plain chain side by side. The input starts "w0-w1 w2 w3-",
  // mixing both kinds of separator, and the chain starts "w0"* OR "w1"*.
  for (std::size_t i = 0; i < kTerms; ++i) {
    const std::string word = std::string("w").append(std::to_string(i));
    text += word;
    text += i % 3 == 0 ? "-" : " ";
    flat += i > 0 ? " OR \"" : "\"";
    flat += word;
    flat += "\"*";
  }
  const auto query = db::build_fts_query(text);
  ASSERT_TRUE(query.has_value());

  std::string without_parentheses = *query;
  // No term can contain a parenthesis, so erasing them removes the grouping alone. What is left
  // must equal the plain chain in both terms and order.
  std::erase_if(without_parentheses, [](char c) { return c == '(' || c == ')'; });
  EXPECT_EQ(without_parentheses, flat);

  // Measuring eats this view, so finding it empty afterwards shows that the whole query was well
  // formed and counted.
  std::string_view rest = *query;
  const OrShape shape = measure_or_list(rest);
  EXPECT_EQ(rest, "");
  EXPECT_EQ(shape.terms, kTerms);
  EXPECT_LE(shape.widest, 8U);
  // Lists of eight with parentheses five deep hold at most 8^6 = 262 144 terms, too few for 300
  // 000. Six deep they hold 8^7 = 2 097 152, so the limit of seven leaves one level to spare.
  EXPECT_LE(shape.depth, 7U);
  // The plain chain would cost kTerms * kTerms / 2, about 4.5e10.
  EXPECT_LE(shape.copies, 2 * kTerms * 19) << "log2(300 000) < 19";
}

// Gives each test its own database file in a fresh temporary directory, so rows, dropped tables
// and altered statistics never reach another test. The helpers report failures without stopping
// the test, which goes on with an empty result.
class MemoryDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array;
    // afterwards it holds the name of the directory created.
    char pattern[] = "/tmp/memory-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    auto opened = db::Database::open(dir_ / "index.db");
    // A fatal failure here makes googletest skip the test body, so no test reaches database()
    // while the optional is empty.
    ASSERT_TRUE(opened.has_value()) << opened.error();
    database_.emplace(std::move(*opened));
  }
  void TearDown() override {
    // Destroys the database object before its files are removed from under it.
    database_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Valid only between SetUp and TearDown, since it dereferences the optional unchecked.
  const db::Database& database() const { return *database_; }

  // Stores an event of type "note" with neither source nor confidence: the inner nullopt is the
  // source, the outer one the confidence. The returned record gives tests the generated id.
  Memory remember(const std::string& project, const std::string& title, const std::string& content,
                  std::vector<std::string> tags = {}) {
    MemoryEvent event{{project, "note", title, content, std::move(tags), std::nullopt}, std::nullopt};
    auto memory = db::memory_remember(database(), event);
    EXPECT_TRUE(memory.has_value()) << memory.error();
    return memory.value_or(Memory{});
  }

  // Runs raw SQL on the fixture's own database, for states the memory functions do not produce.
  // The string may hold several statements; sqlite3_exec runs them in order and stops at the first
  // error.
  void exec(const std::string& sql) {
    database().with_connection([&](sqlite3* connection) {
      char* error = nullptr;
      int rc = sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &error);
      EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
      // SQLite allocates the message, so the caller has to free it. Freeing null does nothing, so
      // success needs no separate branch.
      sqlite3_free(error);
    });
  }

  // Keeps the order of the results, so callers can check ranking as well as content. A failed
  // search returns an empty list but has already failed the test, so it cannot pass for "nothing
  // found".
  std::vector<std::string> search_titles(const std::string& query, const std::string& project,
                                         std::uint32_t limit = 20) {
    auto found = db::memory_search(database(), query, project, limit);
    EXPECT_TRUE(found.has_value()) << found.error();
    std::vector<std::string> titles;
    for (const auto& memory : found.value_or(std::vector<Memory>{})) titles.push_back(memory.title);
    return titles;
  }

  std::filesystem::path dir_;
  // Optional because it can only be opened once the directory exists, and so that TearDown can
  // destroy it early.
  std::optional<db::Database> database_;
};

// Grouping a query changes neither what it finds nor the order: the longest
// query allowed, grouped, finds the same rows in the same order as the same
// search written as one plain chain of terms.
TEST_F(MemoryDatabase, LongestQueryFindsAndRanksAsThePlainChain) {
  const std::vector<std::string> words = {"alpha", "beta",  "gamma", "delta", "epsilon", "zeta",
                                          "eta",   "theta", "iota",  "kappa", "lambda",  "mu"};
  // Rows get one to seven words each, so they differ in length and in matching terms, and so in
  // rank. Row 8 has 8 % 7 = 1, hence two words: indexes 40 % 12 = 4 and 43 % 12 = 7, epsilon and
  // theta, with the tag iota.
  for (std::size_t i = 0; i < 40; ++i) {
    std::string content;
    for (std::size_t j = 0; j <= i % 7; ++j) content += words[(i * 5 + j * 3) % words.size()] + " ";
    remember("proj", std::string("m").append(std::to_string(i)), content + "filler text", {words[i % words.size()]});
  }
  std::string query;
  std::string flat;
  for (std::size_t i = 0; i < db::kMaxSearchTerms; ++i) {
    // Steps of 7 through 12 words reach every word before repeating, as the two numbers share no
    // factor.
    const std::string& word = words[(i * 7) % words.size()];
    // Cuts prefixes of two to five characters: the first terms are "al", "the" and "gamm". For a
    // shorter word such as "mu", substr stops at the end.
    const std::string term = word.substr(0, 2 + i % 4);
    query += term;
    query += ' ';
    flat += i > 0 ? " OR \"" : "\"";
    flat += term;
    flat += "\"*";
  }
  // Without a group in the query, the comparison below would run the same text twice and prove
  // nothing.
  ASSERT_NE(db::build_fts_query(query).value_or("").find('('), std::string::npos) << "long enough to be grouped";

  const auto grouped = search_titles(query, "proj", 200);
  // Sends the ungrouped chain straight to FTS5, past build_fts_query, with the project and
  // deletion filters written out by hand.
  const auto plain = database().with_connection([&](sqlite3* connection) {
    std::vector<std::string> titles;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection,
                       "SELECT m.title FROM memories m JOIN memories_fts f ON m.rowid = f.rowid WHERE memories_fts "
                       "MATCH ?1 AND m.project_id = 'proj' AND m.deleted = 0 ORDER BY rank LIMIT 200",
                       -1, &statement, nullptr);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text, and -1 makes it read up to the
    // terminating NUL.
    sqlite3_bind_text(statement, 1, flat.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      // The column's text is valid only until the next step or finalize, so it is copied into the
      // vector at once.
      titles.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    return titles;
  });
  // All 40 rows must match, so the equality below cannot hold merely because both lists are empty.
  // The limit of 200 cuts nothing off.
  EXPECT_EQ(grouped.size(), 40U);
  EXPECT_EQ(grouped, plain);
}

// Every run of letters or digits is a term, repeated ones included, and
// each term counts the tokens the index's tokenizer splits it into (U+24B6,
// a letter of category So, separates there); beyond 64 the search is
// refused before any statement runs.
TEST_F(MemoryDatabase, QueryOfMoreThan64TermsIsRefusedUnrun) {
  // The only row to find. Every accepted query below contains w1x, so getting this title back
  // shows that the search really ran.
  remember("p", "target", "w1x holds the word");
  // Makes distinct words, each followed by the separator: words(2, "-") is "w0x-w1x-".
  auto words = [](std::size_t count, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      text += 'w';
      text += std::to_string(i);
      text += 'x';
      text += separator;
    }
    return text;
  };
  auto refusal = [](std::size_t terms) {
    return "query has " + std::to_string(terms) + " search terms; at most 64 are allowed";
  };
  // Exactly 64 terms, the most allowed.
  EXPECT_EQ(search_titles(words(64, " "), "p"), std::vector<std::string>{"target"});
  // The underscore separates, so the tail counts as two terms, café and x: 62 + 2 = 64.
  EXPECT_EQ(search_titles(words(62, "-") + "caf\u00e9_x", "p"), std::vector<std::string>{"target"});
  // The circled letter belongs to the last run but yields no token of its own, so the run counts
  // once: 63 + 1 = 64.
  EXPECT_EQ(search_titles(words(63, " ") + "w1x\u24b6", "p"), std::vector<std::string>{"target"});

  struct Case {
    std::string query;
    std::size_t terms;
  };
  auto repeat = [](std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
  };
  // Separators side by side add no empty term: 64 words ending in "-" followed by "_café" make 65,
  // not 66.
  const Case refused[] = {
      {words(65, " "), 65},
      {words(64, "-") + "_caf\u00e9", 65},  // punctuation separates like space
      {repeat("w1x ", 65), 65},             // a repeated word counts each time
      {words(100'000, " "), 100'000},
      {repeat("a\u24b6", 20'000) + "a", 20'001},  // one run of letters, 20 001 tokens
      {words(63, " ") + "w1x\u24b6w2x", 65},      // one token more than it has runs
      {repeat("\u24b6 ", 65), 65},                // a run that splits into no token counts as one
  };
  for (const auto& c : refused) {
    auto found = db::memory_search(database(), c.query, "p", 20);
    // Must be fatal, because error() may not be read from a result that holds a value.
    ASSERT_FALSE(found.has_value()) << c.terms;
    EXPECT_EQ(found.error(), refusal(c.terms));
  }

  // Without the search index any statement would fail: the refusal comes first.
  exec("DROP TRIGGER memories_ai; DROP TRIGGER memories_ad; DROP TRIGGER memories_au; DROP TABLE memories_fts");
  auto found = db::memory_search(database(), words(65, " "), "p", 20);
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error(), refusal(65));
}

TEST_F(MemoryDatabase, RememberStoresTheEventAndReturnsItsRecord) {
  // The padded content and the two-word tag show what is kept as given and what is changed:
  // content keeps its spaces, tags are split.
  MemoryEvent event{{"proj", "bug", "Login loop", "  details  ", {"oauth flow", "supabase"}, "mcp"}, std::nullopt};
  auto stored = db::memory_remember(database(), event);
  ASSERT_TRUE(stored.has_value()) << stored.error();
  EXPECT_EQ(stored->id.size(), 36U);
  EXPECT_EQ(stored->id[14], '4');  // version 4
  // Index 19 is the first digit of the fourth group, after 8 + 4 + 4 digits and three hyphens. The
  // variant bits of a UUID leave only 8, 9, a or b there.
  EXPECT_NE(std::string("89ab").find(stored->id[19]), std::string::npos);
  // The returned record already has the tags as a later read gives them, not as they were passed
  // in.
  EXPECT_EQ(stored->tags, (std::vector<std::string>{"oauth", "flow", "supabase"}));
  // An event without a confidence is stored with full confidence.
  EXPECT_EQ(stored->confidence, 1.0);
  EXPECT_EQ(stored->created_at, stored->updated_at);
  // The time is in milliseconds since 1970; a value in seconds would be a thousand times smaller
  // and fail here.
  EXPECT_GT(stored->created_at, 1'600'000'000'000);

  // The second event takes the opposite choices: a confidence of its own, no source and an empty
  // title, which must read back as 0.4, nullopt and "".
  event.confidence = 0.4;
  event.source.reset();
  event.title = "";
  auto second = db::memory_remember(database(), event);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(second->id, stored->id);

  auto all = db::memory_all_for_project(database(), "proj");
  ASSERT_TRUE(all.has_value()) << all.error();
  ASSERT_EQ(all->size(), 2U);
  // Both events may fall in the same millisecond, and the listing then orders them by random id.
  // The rows are therefore picked by id, not by position.
  const Memory& first_row = (*all)[0].id == stored->id ? (*all)[0] : (*all)[1];
  const Memory& second_row = (*all)[0].id == stored->id ? (*all)[1] : (*all)[0];
  EXPECT_EQ(first_row.content, "  details  ");  // stored unchanged
  EXPECT_EQ(first_row.tags, stored->tags);
  EXPECT_EQ(first_row.source, std::optional<std::string>("mcp"));
  EXPECT_EQ(first_row.created_at, stored->created_at);
  EXPECT_FALSE(first_row.deleted);
  EXPECT_EQ(second_row.confidence, 0.4);
  EXPECT_EQ(second_row.source, std::nullopt);
  EXPECT_EQ(second_row.title, "");
}

TEST_F(MemoryDatabase, SearchMatchesPrefixesAcrossTitleContentAndTags) {
  remember("p", "Authentication redesign", "moved to sessions");
  remember("p", "Login page", "button fixed");
  remember("p", "Unrelated", "nothing here", {"auth"});
  remember("p", "Menu del café", "precios");
  remember("p", "Deploy", "日本語のメモ");
  remember("p", "Other", "something else");

  // Becomes "auth"* OR "login"*, which finds one row by the start of a title word, one by a whole
  // title word and one by its tag. The titles are sorted because rank is not the point here.
  auto titles = search_titles("auth_login", "p");
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Authentication redesign", "Login page", "Unrelated"}));
  EXPECT_EQ(search_titles("café", "p"), std::vector<std::string>{"Menu del café"});
  // Case is ignored beyond ASCII too: É matches é.
  EXPECT_EQ(search_titles("CAFÉ", "p"), std::vector<std::string>{"Menu del café"});
  // The stored text has no spaces, so the query matches as the start of a longer run.
  EXPECT_EQ(search_titles("日本語", "p"), std::vector<std::string>{"Deploy"});
  EXPECT_TRUE(search_titles("zzz", "p").empty());
}

// The weaker match is stored first, so returning rows in insertion order would fail. The second
// row has the word more often and in a shorter text, both of which FTS5's ranking favours.
TEST_F(MemoryDatabase, BestMatchComesFirst) {
  remember("p", "one mention", "kafka is mentioned once among many other words in a long text body");
  remember("p", "kafka kafka", "kafka kafka kafka");
  EXPECT_EQ(search_titles("kafka", "p").front(), "kafka kafka");
}

TEST_F(MemoryDatabase, SearchLimitIsClampedToOneThroughTwoHundred) {
  // One transaction around the 250 inserts saves a commit for each.
  exec("BEGIN");
  for (int i = 0; i < 250; ++i) remember("p", "entry " + std::to_string(i), "alpha");
  exec("COMMIT");
  // With 250 matching rows, more than the cap, each size shows the clamp and not a shortage of
  // data. Zero is raised to 1, and the largest 32-bit value must come down to 200 without turning
  // negative.
  const std::pair<std::uint32_t, std::size_t> cases[] = {
      {0, 1}, {1, 1}, {7, 7}, {200, 200}, {201, 200}, {500, 200}, {4294967295U, 200}};
  for (auto [limit, expected] : cases) EXPECT_EQ(search_titles("alpha", "p", limit).size(), expected) << limit;
}

TEST_F(MemoryDatabase, OtherProjectsAndSoftDeletedRowsAreInvisible) {
  remember("p", "mine", "shared word");
  remember("q", "theirs", "shared word");
  Memory gone = remember("p", "gone", "shared word");
  // Only flags the row, which stays in the table, so both the search and the listing have to
  // filter it out themselves.
  exec("UPDATE memories SET deleted = 1, deleted_at = 5 WHERE id = '" + gone.id + "'");

  EXPECT_EQ(search_titles("shared", "p"), std::vector<std::string>{"mine"});
  EXPECT_EQ(search_titles("shared", "q"), std::vector<std::string>{"theirs"});
  // Project ids are compared with case: "P" is not "p".
  EXPECT_TRUE(search_titles("shared", "P").empty());
  auto all = db::memory_all_for_project(database(), "p");
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), 1U);
  EXPECT_EQ((*all)[0].title, "mine");
}

TEST_F(MemoryDatabase, QueryWithoutWordsRunsNoStatement) {
  remember("p", "x", "content");
  // Without the search index every statement would fail; a query of
  // punctuation alone must still answer with an empty list.
  exec("DROP TRIGGER memories_ai; DROP TRIGGER memories_ad; DROP TRIGGER memories_au; DROP TABLE memories_fts");
  for (const char* query : {"---", "", "  \"*()  ", "_-_"}) {
    auto found = db::memory_search(database(), query, "p", 20);
    ASSERT_TRUE(found.has_value()) << query << ": " << found.error();
    EXPECT_TRUE(found->empty());
  }
  // The counterpart to the loop: a query with a word does reach the database and fails. This
  // proves the index is gone, so the empty answers above came without it.
  auto failed = db::memory_search(database(), "content", "p", 20);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "no such table: memories_fts");
}

TEST_F(MemoryDatabase, ListingIsOldestFirstWithTiesById) {
  // Inserted directly so that the times can be chosen, and in the reverse of the expected order.
  // Rows a and b share the time 1000, so the id decides between them; the double space in 'x  y'
  // must not give an empty tag.
  exec(
      "INSERT INTO memories (id, project_id, type, title, content, tags, created_at, updated_at) VALUES "
      "('c', 'p', 't', 'third', '', '', 2000, 2000), ('b', 'p', 't', 'second', '', '', 1000, 1000), "
      "('a', 'p', 't', 'first', '', 'x  y', 1000, 1000)");
  auto all = db::memory_all_for_project(database(), "p");
  ASSERT_TRUE(all.has_value()) << all.error();
  ASSERT_EQ(all->size(), 3U);
  EXPECT_EQ((*all)[0].id, "a");
  EXPECT_EQ((*all)[0].tags, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ((*all)[1].id, "b");
  EXPECT_EQ((*all)[2].id, "c");
}

// The query plan of the listing statement, one detail per line.
std::string listing_plan(const db::Database& database) {
  return database.with_connection([](sqlite3* connection) {
    std::string plan;
    sqlite3_stmt* statement = nullptr;
    // Explains the very SQL text the library uses, so the plan cannot drift from the real
    // statement. Explaining does not run the query, so its parameter can stay unbound.
    const std::string sql = std::string("EXPLAIN QUERY PLAN ") + db::kListProjectSql;
    EXPECT_EQ(sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(connection);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      // Column 3 of a plan row is the readable detail, after id, parent and an unused column.
      plan += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
      plan += '\n';
    }
    sqlite3_finalize(statement);
    return plan;
  });
}

// A project is listed through its index whatever the file's statistics say:
// none (a fresh file), those ANALYZE gathers over a file where one project
// holds nearly every row and most rows are deleted, and figures that make
// every other index look far better.
TEST_F(MemoryDatabase, ListingReadsThroughTheProjectIndexWhateverTheStatistics) {
  const std::string uses_project_index = "USING INDEX idx_memories_project (project_id=?)";
  // A fresh file has no statistics, so the planner works from its built-in guesses.
  EXPECT_NE(listing_plan(database()).find(uses_project_index), std::string::npos) << listing_plan(database());

  // Of 3000 rows, every hundredth gets a project of its own, 30 in all, and the other 2970 share
  // 'big'. Only multiples of 50 stay undeleted, 60 rows, which include every small project's row.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
      "INSERT INTO memories (id, project_id, type, title, content, tags, created_at, updated_at, deleted) "
      "SELECT 'id' || i, CASE WHEN i % 100 = 0 THEN 'small' || i ELSE 'big' END, 'note', 't', 'c', '', i, i, "
      "i % 50 != 0 FROM n");
  exec("ANALYZE");
  EXPECT_NE(listing_plan(database()).find(uses_project_index), std::string::npos) << listing_plan(database());

  // In each figure the first number is the rows in the index and the second the average rows per
  // key. The project index thus seems to narrow nothing and the others to find a single row. The
  // closing ANALYZE sqlite_schema only reloads the figures; a plain ANALYZE would replace them.
  exec(
      "DELETE FROM sqlite_stat1 WHERE tbl = 'memories'; "
      "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES "
      "('memories', 'idx_memories_project', '1000000 1000000'), ('memories', 'idx_memories_deleted', '1000000 1'), "
      "('memories', 'idx_memories_created', '1000000 1'), ('memories', 'idx_memories_type', '1000000 1'), "
      "('memories', NULL, '1000000'); "
      "ANALYZE sqlite_schema");
  EXPECT_NE(listing_plan(database()).find(uses_project_index), std::string::npos) << listing_plan(database());

  // Checks the result as well as the plan: 1000 is a multiple of both 100 and 50, so that project
  // has exactly one row and it is not deleted.
  auto small = db::memory_all_for_project(database(), "small1000");
  ASSERT_TRUE(small.has_value()) << small.error();
  ASSERT_EQ(small->size(), 1U);
  EXPECT_EQ((*small)[0].id, "id1000");
}

TEST_F(MemoryDatabase, RowsWrittenByOtherProgramsMapByColumnType) {
  // An INTEGER confidence is accepted; a created_at that is not an integer fails the whole read.
  exec(
      "INSERT INTO memories (id, project_id, type, title, content, confidence, created_at, updated_at) VALUES "
      "('i', 'p', 't', 'int confidence', 'body', 1, 1, 1)");
  auto all = db::memory_all_for_project(database(), "p");
  ASSERT_TRUE(all.has_value()) << all.error();
  EXPECT_EQ((*all)[0].confidence, 1.0);
  // The INSERT names no tags, and the row must still read as an empty list.
  EXPECT_EQ((*all)[0].tags, std::vector<std::string>{});

  exec(
      "INSERT INTO memories (id, project_id, type, title, content, created_at, updated_at) VALUES "
      "('j', 'p', 't', 'bad', 'body', 'soon', 1)");
  // Row 'i' is still valid, yet nothing is returned: one unreadable row turns the listing into an
  // error that names the column.
  auto failed = db::memory_all_for_project(database(), "p");
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().find("created_at"), std::string::npos) << failed.error();
}

TEST_F(MemoryDatabase, MapsRowsByColumnNameInAnyOrder) {
  remember("p", "title here", "content here", {"t1"});
  // The columns come shuffled and with an unknown one added, so reading by position would mix up
  // the fields. ASSERT returns from the lambda alone, which must therefore return void.
  database().with_connection([](sqlite3* connection) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(connection,
                                 "SELECT deleted_at, tags, content, title, type, project_id, id, source, "
                                 "confidence, updated_at, created_at, deleted, 42 AS extra FROM memories",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // Reads the row the statement stands on, so it has to come after the step and before finalize.
    // The record is checked after finalize and so must own its text.
    auto memory = db::map_memory(statement);
    sqlite3_finalize(statement);
    ASSERT_TRUE(memory.has_value()) << memory.error();
    EXPECT_EQ(memory->title, "title here");
    EXPECT_EQ(memory->content, "content here");
    EXPECT_EQ(memory->project_id, "p");
    EXPECT_EQ(memory->tags, std::vector<std::string>{"t1"});
  });
}

}  // namespace
