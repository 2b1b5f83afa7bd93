// The consolidate_memory flow against a real temporary database file.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/database.h"
#include "db/memory.h"
#include "memory/project_slug.h"
#include "memory/wiki_consolidate.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;

using testing_support::read_file;

class WikiStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wiki-store-XXXXXX").string();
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

  std::string remember(const std::string& project, const std::string& type, const std::string& title) {
    // Memories of the same millisecond are ordered by their random ids; keep
    // the order of storing visible in "Recent".
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    db::MemoryEvent event{{project, type, title, "content of " + title, {}, "mcp"}, std::nullopt};
    auto stored = db::memory_remember(*database_, event);
    EXPECT_TRUE(stored) << stored.error();
    return stored ? stored->id : std::string();
  }

  void exec(const std::string& sql) {
    int rc = database_->with_connection(
        [&](sqlite3* connection) { return sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr); });
    ASSERT_EQ(rc, SQLITE_OK) << sql;
  }

  fs::path root_;
  std::optional<db::Database> database_;
};

TEST_F(WikiStore, LiveMemoriesOfTheProjectOnly) {
  remember("/proj", "architecture", "Layers");
  std::string gone = remember("/proj", "decision", "Dropped decision");
  remember("/proj", "bug", "Crash on start");
  remember("/other", "decision", "Other project");
  exec("UPDATE memories SET deleted = 1, deleted_at = 1 WHERE id = '" + gone + "'");

  auto text = memory::consolidate_project(*database_, root_, "/proj");
  ASSERT_TRUE(text) << text.error();
  fs::path dir = root_ / "memory" / "wiki" / "proj";
  EXPECT_EQ(*text, "Consolidated 2 memories into 4 pages under " + dir.string());

  std::string index = read_file(dir / "index.md");
  EXPECT_NE(index.find("Total memories: **2**\n"), std::string::npos);
  EXPECT_NE(index.find("## Recent\n\n- **Crash on start** _(bug)_\n- **Layers** _(architecture)_\n"),
            std::string::npos);
  for (const char* page : {"index.md", "architecture.md", "bugs.md", "decisions.md"}) {
    std::string body = read_file(dir / page);
    EXPECT_EQ(body.find("Dropped decision"), std::string::npos) << page;
    EXPECT_EQ(body.find("Other project"), std::string::npos) << page;
  }
  EXPECT_NE(read_file(dir / "decisions.md").find("_No entries yet._"), std::string::npos);
}

TEST_F(WikiStore, ProjectWithoutMemories) {
  auto text = memory::consolidate_project(*database_, root_, "");
  ASSERT_TRUE(text) << text.error();
  fs::path dir = root_ / "memory" / "wiki" / "default";
  EXPECT_EQ(*text, "Consolidated 0 memories into 4 pages under " + dir.string());
  EXPECT_NE(read_file(dir / "index.md").find("Total memories: **0**"), std::string::npos);
}

TEST_F(WikiStore, FailuresAndTheirTexts) {
  EXPECT_EQ(memory::consolidate_project(*database_, std::nullopt, "/proj").error(), "could not resolve app data dir");

  std::ofstream(root_ / "memory") << "a file where the wiki root belongs";
  EXPECT_EQ(memory::consolidate_project(*database_, root_, "/proj").error(),
            "consolidate failed: Not a directory (os error 20)");
  fs::remove(root_ / "memory");

  exec("DROP TABLE memories");
  EXPECT_EQ(memory::consolidate_project(*database_, root_, "/proj").error(),
            "read memories failed: no such table: memories");
  EXPECT_FALSE(fs::exists(root_ / "memory"));
}

}  // namespace
