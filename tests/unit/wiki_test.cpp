// The project wiki: slugs, page and index text byte for byte, and the files.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/memory.h"
#include "memory/project_slug.h"
#include "memory/wiki_consolidate.h"
#include "memory/wiki_page.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;

db::Memory make_memory(std::string type, std::string title, std::string content, std::vector<std::string> tags = {},
                       std::optional<std::string> source = std::nullopt) {
  db::Memory m;
  m.type = std::move(type);
  m.title = std::move(title);
  m.content = std::move(content);
  m.tags = std::move(tags);
  m.source = std::move(source);
  return m;
}

// Oldest first, as the database hands them over.
std::vector<db::Memory> fixture() {
  return {
      make_memory("architecture", "Layered storage", "  Uses SQLite in WAL mode.\n\n", {"db", "sqlite"}, "mcp"),
      make_memory("bug", "Login loop", "Redirect loop after OAuth *callback*."),
      make_memory("fix", "Fix login loop", "\tKeep the state cookie.", {"oauth"}, ""),
      make_memory("decision", "Use FTS5", "Ranked search inside SQLite.", {"search", "fts"}, "git-hook"),
      make_memory("user_preference", "Tabs", "Tabs, not spaces."),
      make_memory("Bug", "Odd case", "Capital type."),
      make_memory("architecture", "One binary", "Everything in one process."),
      make_memory("regression", "Loop is back", "Seen again in 0.3.", {}, "mcp"),
  };
}

using testing_support::read_file;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "wiki-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(ProjectSlug, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"/Users/dev/Code/my app", "Users-dev-Code-my-app"},
      {"__business__", "__business__"},
      {"", "default"},
      {"///", "default"},
      {"/tmp/a/b", "tmp-a-b"},
      {"tmp-a-b", "tmp-a-b"},
      {"--Keep_Case-9--", "Keep_Case-9"},
      {"a  b", "a--b"},                    // runs are not collapsed
      {"/caf\u00e9/\u65e5\u672c", "caf"},  // one '-' per character, then trimmed
      {"x\u00e9y", "x-y"},                 // a two-byte character is one '-'
      {"a\xF0\x9F\x98\x80"
       "b",
       "a-b"},  // so is a four-byte one
      {"../..", "default"},
      {"a.b", "a-b"},
  };
  for (const auto& [key, slug] : cases) EXPECT_EQ(memory::project_slug(key), slug) << key;
}

TEST(ProjectSlug, WikiDirSharedByKeysWithOneSlug) {
  const fs::path app = "/data/app";
  EXPECT_EQ(memory::wiki_dir_for(app, "/tmp/a/b"), fs::path("/data/app/memory/wiki/tmp-a-b"));
  EXPECT_EQ(memory::wiki_dir_for(app, "/tmp/a/b"), memory::wiki_dir_for(app, "tmp-a-b"));
  EXPECT_EQ(memory::wiki_dir_for(app, ""), fs::path("/data/app/memory/wiki/default"));
}

TEST(RenderPage, EmptyList) {
  EXPECT_EQ(memory::render_page("Decisions", "Decisions taken and the reasoning behind them.", {}),
            "# Decisions\n\nDecisions taken and the reasoning behind them.\n\n_No entries yet._\n");
}

TEST(RenderPage, SectionsWithTagsContentAndSources) {
  auto all = fixture();
  std::vector<const db::Memory*> bugs{&all[1], &all[2], &all[7]};
  EXPECT_EQ(memory::render_page("Bugs & Fixes", "Known bugs, the fixes applied, and regressions to watch.", bugs),
            "# Bugs & Fixes\n\n"
            "Known bugs, the fixes applied, and regressions to watch.\n\n"
            "## Login loop\n\n"
            "Redirect loop after OAuth *callback*.\n\n"
            "---\n\n"
            "## Fix login loop\n\n"
            "_tags: oauth_\n\n"
            "Keep the state cookie.\n\n"
            "<sub>source: </sub>\n\n"
            "---\n\n"
            "## Loop is back\n\n"
            "Seen again in 0.3.\n\n"
            "<sub>source: mcp</sub>\n\n"
            "---\n\n");
}

TEST(RenderIndex, CountsByTypeInByteOrderAndRecentNewestFirst) {
  EXPECT_EQ(memory::render_index("/work/proj", fixture()),
            "# Project Memory \u2014 /work/proj\n\n"
            "Total memories: **8**\n\n"
            "## Pages\n\n"
            "- [Architecture](architecture.md)\n"
            "- [Bugs & Fixes](bugs.md)\n"
            "- [Decisions](decisions.md)\n"
            "\n"
            "## By type\n\n"
            "- `Bug`: 1\n"
            "- `architecture`: 2\n"
            "- `bug`: 1\n"
            "- `decision`: 1\n"
            "- `fix`: 1\n"
            "- `regression`: 1\n"
            "- `user_preference`: 1\n"
            "\n"
            "## Recent\n\n"
            "- **Loop is back** _(regression)_\n"
            "- **One binary** _(architecture)_\n"
            "- **Odd case** _(Bug)_\n"
            "- **Tabs** _(user_preference)_\n"
            "- **Use FTS5** _(decision)_\n"
            "- **Fix login loop** _(fix)_\n"
            "- **Login loop** _(bug)_\n"
            "- **Layered storage** _(architecture)_\n");
}

TEST(RenderIndex, RecentListsTheFifteenNewest) {
  std::vector<db::Memory> twenty;
  for (int i = 1; i <= 20; ++i) twenty.push_back(make_memory("note", std::string("m").append(std::to_string(i)), "c"));
  std::string expected_recent = "## Recent\n\n";
  for (int i = 20; i >= 6; --i) {
    expected_recent += "- **m";
    expected_recent += std::to_string(i) + "** _(note)_\n";
  }
  std::string index = memory::render_index("p", twenty);
  auto recent = index.find("## Recent");
  ASSERT_NE(recent, std::string::npos);
  EXPECT_EQ(index.substr(recent), expected_recent);
  EXPECT_NE(index.find("- `note`: 20\n"), std::string::npos);
}

TEST(ConsolidateInto, WritesTheFourFilesInOrderAndLeavesOthersAlone) {
  TempDir tmp;
  fs::path dir = tmp.path() / "memory" / "wiki" / "work-proj";  // ancestors missing
  ASSERT_TRUE(memory::consolidate_into(dir, "/work/proj", {}));
  std::ofstream(dir / "notes.md") << "mine";
  std::ofstream(dir / "bugs.md") << "old text that is longer than the new page will ever be, surely";

  auto written = memory::consolidate_into(dir, "/work/proj", fixture());
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, (std::vector<std::string>{(dir / "index.md").string(), (dir / "architecture.md").string(),
                                                (dir / "bugs.md").string(), (dir / "decisions.md").string()}));
  EXPECT_EQ(read_file(dir / "index.md"), memory::render_index("/work/proj", fixture()));
  EXPECT_EQ(read_file(dir / "architecture.md"),
            "# Architecture\n\n"
            "Consolidated architectural knowledge for this project.\n\n"
            "## Layered storage\n\n"
            "_tags: db, sqlite_\n\n"
            "Uses SQLite in WAL mode.\n\n"
            "<sub>source: mcp</sub>\n\n"
            "---\n\n"
            "## One binary\n\n"
            "Everything in one process.\n\n"
            "---\n\n");
  EXPECT_EQ(read_file(dir / "decisions.md"),
            "# Decisions\n\n"
            "Decisions taken and the reasoning behind them.\n\n"
            "## Use FTS5\n\n"
            "_tags: search, fts_\n\n"
            "Ranked search inside SQLite.\n\n"
            "<sub>source: git-hook</sub>\n\n"
            "---\n\n");
  // bugs, fix and regression only: the capital-B "Bug" stays off every page.
  std::string bugs = read_file(dir / "bugs.md");
  EXPECT_EQ(bugs.find("Odd case"), std::string::npos);
  EXPECT_NE(bugs.find("## Loop is back"), std::string::npos);
  EXPECT_EQ(bugs.find("Tabs"), std::string::npos);
  EXPECT_EQ(bugs.find("old text"), std::string::npos);
  EXPECT_EQ(read_file(dir / "notes.md"), "mine");
}

TEST(ConsolidateInto, EmptyProjectStillWritesEveryPage) {
  TempDir tmp;
  auto written = memory::consolidate_into(tmp.path(), "/empty", {});
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->size(), 4u);
  EXPECT_EQ(read_file(tmp.path() / "index.md"),
            "# Project Memory \u2014 /empty\n\n"
            "Total memories: **0**\n\n"
            "## Pages\n\n"
            "- [Architecture](architecture.md)\n"
            "- [Bugs & Fixes](bugs.md)\n"
            "- [Decisions](decisions.md)\n"
            "\n"
            "## By type\n\n"
            "\n"
            "## Recent\n\n");
  EXPECT_EQ(read_file(tmp.path() / "architecture.md"),
            "# Architecture\n\nConsolidated architectural knowledge for this project.\n\n_No entries yet._\n");
  EXPECT_EQ(read_file(tmp.path() / "bugs.md"),
            "# Bugs & Fixes\n\nKnown bugs, the fixes applied, and regressions to watch.\n\n_No entries yet._\n");
}

TEST(ConsolidateInto, FirstFailingWriteStopsAndKeepsEarlierFiles) {
  TempDir tmp;
  std::ofstream(tmp.path() / "decisions.md") << "previous decisions";
  fs::create_directory(tmp.path() / "bugs.md");  // cannot be written as a file

  auto written = memory::consolidate_into(tmp.path(), "/p", fixture());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_file(tmp.path() / "index.md"), memory::render_index("/p", fixture()));
  EXPECT_TRUE(fs::is_regular_file(tmp.path() / "architecture.md"));
  EXPECT_EQ(read_file(tmp.path() / "decisions.md"), "previous decisions");
}

// A page is written beside its name and renamed over it: a link planted at
// the name is replaced, and a page that cannot be replaced leaves no
// temporary file behind.
TEST(ConsolidateInto, PlantedLinkIsReplacedAndAFailureLeavesNoTemporaryFile) {
  TempDir tmp;
  TempDir elsewhere;
  std::ofstream(elsewhere.path() / "precious") << "keep me";
  fs::create_symlink(elsewhere.path() / "precious", tmp.path() / "index.md");
  fs::create_directory(tmp.path() / "bugs.md");

  auto written = memory::consolidate_into(tmp.path(), "/p", fixture());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_file(elsewhere.path() / "precious"), "keep me");
  EXPECT_FALSE(fs::is_symlink(tmp.path() / "index.md"));
  EXPECT_EQ(read_file(tmp.path() / "index.md"), memory::render_index("/p", fixture()));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tmp.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"architecture.md", "bugs.md", "index.md"}));
}

// The id of a process that has ended and been reaped.
pid_t ended_process() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// A run killed while writing leaves its temporary page behind. The next run
// removes those of its four pages whose writer has ended, and nothing else:
// not a person's own file of the same pattern, not a file another live
// process is still writing, not a name of another pattern, not a link or a
// directory of the same name.
TEST(ConsolidateInto, RemovesTemporaryPagesOfEndedWritersOnly) {
  TempDir tmp;
  TempDir elsewhere;
  const std::string dead = std::to_string(ended_process());
  const std::string live = std::to_string(::getpid());
  std::ofstream(elsewhere.path() / "target") << "keep me";
  const std::vector<std::string> removed = {".index.md." + dead + ".0.tmp", ".bugs.md." + dead + ".17.tmp",
                                            ".decisions.md." + dead + ".2.tmp", ".architecture.md." + dead + ".9.tmp"};
  const std::vector<std::string> kept = {
      ".notes.md." + dead + ".3.tmp",          // not one of the pages
      ".notes.md.999999.1.tmp",                // a person's own file
      ".index.md.bak." + dead + ".1.tmp",      // nor is this
      ".Index.md." + dead + ".1.tmp",          // names are compared exactly
      ".decisions.md." + live + ".4.tmp",      // its writer is alive
      "index.md." + dead + ".0.tmp",           // no leading dot
      ".index.md." + dead + ".0.tmp.bak",      // another suffix
      ".index.md." + dead + ".x.tmp",          // counter not a number
      ".index.md.0.1.tmp",                     // not a process id
      ".index.md.99999999999999999999.1.tmp",  // out of range
      ".." + dead + ".1.tmp",                  // no page name
      ".architecture.md." + dead + ".5.tmp",   // a link
      ".bugs.md." + dead + ".6.tmp",           // a directory
  };
  for (const auto& name : removed) std::ofstream(tmp.path() / name) << "half a page";
  for (std::size_t i = 0; i + 2 < kept.size(); ++i) std::ofstream(tmp.path() / kept[i]) << "other";
  fs::create_symlink(elsewhere.path() / "target", tmp.path() / kept[kept.size() - 2]);
  fs::create_directory(tmp.path() / kept.back());

  ASSERT_TRUE(memory::consolidate_into(tmp.path(), "/p", fixture()));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tmp.path())) names.push_back(entry.path().filename().string());
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"architecture.md", "bugs.md", "decisions.md", "index.md"});
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(fs::is_symlink(tmp.path() / kept[kept.size() - 2]));
  EXPECT_EQ(read_file(elsewhere.path() / "target"), "keep me");
}

TEST(ConsolidateInto, DirectoryThatCannotBeCreatedWritesNothing) {
  TempDir tmp;
  std::ofstream(tmp.path() / "memory") << "a file where a directory belongs";
  auto written = memory::consolidate_into(tmp.path() / "memory" / "wiki" / "p", "/p", {});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Not a directory (os error 20)");
}

}  // namespace
