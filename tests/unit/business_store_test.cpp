// remember_business against a real temporary database file.
#include <barrier>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "base/text_or.h"
#include "db/database.h"
#include "db/memory.h"
#include "memory/remember_business.h"

namespace {

namespace fs = std::filesystem;
using memory::business::BusinessFactRequest;

class BusinessStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "business-store-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    auto opened = db::Database::open(root_ / "index.db");
    ASSERT_TRUE(opened) << opened.error();
    database_.emplace(std::move(*opened));
  }
  void TearDown() override {
    database_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  base::TextOr remember(std::string category, std::string content, std::optional<std::string> title = std::nullopt) {
    return memory::business::remember_business(
        *database_, BusinessFactRequest{std::move(category), std::move(content), std::move(title)});
  }

  std::vector<db::Memory> facts() {
    auto all = db::memory_all_for_project(*database_, "__business__");
    EXPECT_TRUE(all) << all.error();
    return all ? *all : std::vector<db::Memory>{};
  }

  void exec(const std::string& sql) {
    int rc = database_->with_connection(
        [&](sqlite3* connection) { return sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr); });
    ASSERT_EQ(rc, SQLITE_OK) << sql;
  }

  fs::path root_;
  std::optional<db::Database> database_;
};

TEST_F(BusinessStore, StoredFactFields) {
  EXPECT_EQ(remember("offering", "  Logo design: 120 USD\n"),
            "Remembered business fact \"Productos y precios\" (offering)");
  auto stored = facts();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].project_id, "__business__");
  EXPECT_EQ(stored[0].type, "offering");
  EXPECT_EQ(stored[0].title, "Productos y precios");
  EXPECT_EQ(stored[0].content, "Logo design: 120 USD");
  EXPECT_EQ(stored[0].tags, (std::vector<std::string>{"offering", "business"}));
  EXPECT_EQ(stored[0].source, "business-chat");
  EXPECT_EQ(stored[0].confidence, 1.0);
}

TEST_F(BusinessStore, TitlesAndCategoriesOutsideTheTable) {
  struct Case {
    const char* category;
    std::optional<std::string> title;
    const char* answer;
    std::vector<std::string> tags;
  };
  const std::vector<Case> cases = {
      {"pricing", std::nullopt, "Remembered business fact \"pricing\" (pricing)", {"pricing", "business"}},
      {"Company", std::nullopt, "Remembered business fact \"Company\" (Company)", {"Company", "business"}},
      {"voice", "   ", "Remembered business fact \"Tono y estilo\" (voice)", {"voice", "business"}},
      {"clients", " Main client ", "Remembered business fact \"Main client\" (clients)", {"clients", "business"}},
      {"big deals", std::nullopt, "Remembered business fact \"big deals\" (big deals)", {"big", "deals", "business"}},
      {"", std::nullopt, "Remembered business fact \"\" ()", {"business"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(remember(c.category, "fact " + std::to_string(i), c.title), c.answer);
  }
  auto stored = facts();
  ASSERT_EQ(stored.size(), cases.size());
  for (const auto& fact : stored) {
    // Rows written within one millisecond come back in id order: find each by its content.
    std::size_t i = std::stoul(fact.content.substr(5));
    EXPECT_EQ(fact.type, cases[i].category);
    EXPECT_EQ(fact.tags, cases[i].tags) << cases[i].category;
  }
}

TEST_F(BusinessStore, BlankContentIsRefused) {
  for (const char* blank : {"", "   ", "\n\t\u3000"}) {
    EXPECT_EQ(remember("company", blank).error(), "remember_business 'content' is empty");
  }
  EXPECT_TRUE(facts().empty());
}

TEST_F(BusinessStore, DuplicatesIgnoreCaseWithinOneCategory) {
  EXPECT_TRUE(remember("decisions", "We bill monthly"));
  EXPECT_EQ(remember("decisions", "  we BILL monthly \n"), "Already remembered (decisions).");
  EXPECT_EQ(remember("voice", "we BILL monthly"), "Remembered business fact \"Tono y estilo\" (voice)");
  EXPECT_TRUE(remember("Decisions", "We bill monthly"));  // another category text
  EXPECT_TRUE(remember("company", "\u00c9COLE DE DANSE"));
  EXPECT_EQ(remember("company", "\u00e9cole de danse"), "Already remembered (company).");
  EXPECT_EQ(facts().size(), 4u);
}

TEST_F(BusinessStore, StoredContentIsTrimmedBeforeComparing) {
  // Another writer may have stored the fact with surrounding white space.
  db::MemoryEvent event{{"__business__", "clients", "Tus clientes", "\n  ACME buys weekly  ", {}, "other"}, {}};
  ASSERT_TRUE(db::memory_remember(*database_, event));
  EXPECT_EQ(remember("clients", "acme buys weekly"), "Already remembered (clients).");
}

TEST_F(BusinessStore, SoftDeletedFactDoesNotBlock) {
  ASSERT_TRUE(remember("decisions", "No work on Sundays"));
  exec("UPDATE memories SET deleted = 1 WHERE project_id = '__business__'");
  EXPECT_EQ(remember("decisions", "No work on Sundays"),
            "Remembered business fact \"Reglas y decisiones\" (decisions)");
  EXPECT_EQ(facts().size(), 1u);
}

TEST_F(BusinessStore, FailingReadSkipsTheCheck) {
  ASSERT_TRUE(remember("decisions", "No work on Sundays"));
  // A row the reader cannot map makes the whole read fail.
  exec(
      "INSERT INTO memories (id, project_id, type, title, content, confidence) "
      "VALUES ('bad', '__business__', 'x', 'x', 'x', 'not a number')");
  EXPECT_EQ(remember("decisions", "No work on Sundays"),
            "Remembered business fact \"Reglas y decisiones\" (decisions)");
  int rows = database_->with_connection([](sqlite3* connection) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection, "SELECT count(*) FROM memories WHERE type = 'decisions'", -1, &statement, nullptr);
    sqlite3_step(statement);
    int count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
  });
  EXPECT_EQ(rows, 2);
}

TEST_F(BusinessStore, WriteFailureCarriesTheDatabaseText) {
  exec("CREATE TRIGGER refuse BEFORE INSERT ON memories BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
  EXPECT_EQ(remember("company", "Bakery").error(), "remember_business failed: disk says no");
}

// Several servers, each with its own connection to the file, storing the same
// fact at the same moment: one stores it, the others find it stored. The
// other facts already stored make each duplicate check take a while, which
// is when a second writer would slip in between a check and its insert.
TEST_F(BusinessStore, SameFactFromManyConnectionsAtOnceIsStoredOnce) {
  constexpr int kWriters = 8;
  constexpr int kRounds = 20;
  for (int i = 0; i < 300; ++i) {
    db::MemoryEvent event{
        {"__business__", "clients", "Tus clientes", "Client " + std::to_string(i) + " buys on Mondays", {}, {}}, {}};
    ASSERT_TRUE(db::memory_remember(*database_, event));
  }
  std::vector<db::Database> connections;
  for (int w = 0; w < kWriters; ++w) {
    auto opened = db::Database::open(root_ / "index.db");
    ASSERT_TRUE(opened) << opened.error();
    connections.push_back(std::move(*opened));
  }

  std::barrier start(kWriters);
  std::vector<std::vector<std::string>> answers(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        start.arrive_and_wait();
        BusinessFactRequest request{"decisions", "Rule " + std::to_string(round) + ": deposits are not refunded", {}};
        auto answer = memory::business::remember_business(connections[w], request);
        answers[w].push_back(answer ? *answer : "error: " + answer.error());
      }
    });
  }
  for (auto& writer : writers) writer.join();

  std::map<std::string, int> rows_per_fact;
  for (const auto& fact : facts()) {
    if (fact.type == "decisions") ++rows_per_fact[fact.content];
  }
  EXPECT_EQ(rows_per_fact.size(), static_cast<std::size_t>(kRounds));
  for (const auto& [fact, rows] : rows_per_fact) EXPECT_EQ(rows, 1) << fact;
  for (int round = 0; round < kRounds; ++round) {
    std::map<std::string, int> answer_counts;
    for (int w = 0; w < kWriters; ++w) ++answer_counts[answers[w][round]];
    EXPECT_EQ(answer_counts, (std::map<std::string, int>{
                                 {"Already remembered (decisions).", kWriters - 1},
                                 {"Remembered business fact \"Reglas y decisiones\" (decisions)", 1},
                             }))
        << "round " << round;
  }
}

TEST_F(BusinessStore, InvisibleToDirectoryProjects) {
  ASSERT_TRUE(remember("company", "Bakery in Rosario"));
  auto in_project = db::memory_all_for_project(*database_, root_.string());
  ASSERT_TRUE(in_project);
  EXPECT_TRUE(in_project->empty());
  auto found = db::memory_search(*database_, "bakery", root_.string(), 20);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
}

}  // namespace
