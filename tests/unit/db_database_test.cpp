// The shared database handle: connection settings, open failures, the
// migration rules around failing batches, log events and shared use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/diag_log.h"
#include "db/database.h"
#include "db/schema.h"
#include "db_test_support.h"
#include "scoped_env.h"
#include "standard_error.h"

namespace {

using db_test::EventRecorder;
using db_test::latest_version;
using db_test::RawConnection;
using db_test::TempDir;
using db_test::value;
using db_test::version_range;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Uses ADD_FAILURE because GoogleTest's ASSERT_ macros can only return from functions that return
// void, and this one returns the handle. The error text is recorded first, so a failed open shows
// its reason in the test report.
db::Database open_or_fail(const std::filesystem::path& path) {
  auto database = db::Database::open(path);
  if (!database) ADD_FAILURE() << database.error();
  return std::move(database).value();
}

// Reads the settings back through the handle itself. foreign_keys, synchronous and busy_timeout
// belong to one connection and are not stored in the file, so asking a second connection would
// prove nothing about this one. The WAL mode, by contrast, is kept in the file.
TEST(DbDatabase, ConnectionIsConfiguredForSharingTheFile) {
  TempDir dir;
  auto database = db::Database::open(dir.path() / "index.db");
  ASSERT_TRUE(database.has_value()) << database.error();

  EXPECT_EQ(value(*database, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(value(*database, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(value(*database, "PRAGMA synchronous"), "1");  // NORMAL
  // In milliseconds, so five seconds. The lock tests further down depend on this number: one holds
  // a lock for less than that, one for longer in total, and one until the wait runs out.
  EXPECT_EQ(value(*database, "PRAGMA busy_timeout"), "5000");
  database->with_connection([](sqlite3* c) {
    // SQLite returns a null mutex for a connection that does no locking of its own. Calls from
    // several threads must then be serialised by with_connection, which is what the shared-use
    // test puts under load.
    EXPECT_EQ(sqlite3_db_mutex(c), nullptr) << "SQLite's own connection mutex should be off";
    // Extended result codes: a duplicate key reports its precise code.
    sqlite3_stmt* statement = nullptr;
    // Version 1 was recorded while the file was being opened, so this insert must collide with an
    // existing row.
    EXPECT_EQ(sqlite3_prepare_v2(c, "INSERT INTO schema_version (version) VALUES (1)", -1, &statement, nullptr),
              SQLITE_OK);
    // With plain result codes the step would return SQLITE_CONSTRAINT (19). The extended code
    // keeps 19 in its low byte and adds the kind of constraint above it: 19 + 6 * 256 = 1555 for a
    // primary key.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_CONSTRAINT_PRIMARYKEY);
    // A statement has to be finalized even after a failed step, as an open one would keep the
    // connection from closing.
    sqlite3_finalize(statement);
  });
}

TEST(DbDatabase, AcceptsUriFileNames) {
  TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());  // the URI's "file:" prefix reads as a relative directory here
  // Gives "file:/.../uri.db?cache=private". The open has to leave this string for SQLite to
  // interpret; as a plain path it would name a directory called "file:".
  auto database = db::Database::open("file:" + (dir.path() / "uri.db").string() + "?cache=private");
  // The working directory belongs to the whole process. It is put back before the first assertion,
  // since a failing ASSERT returns from the test and would leave later tests running in the
  // temporary directory.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(database.has_value()) << database.error();
  // The file must appear under its bare name, which shows that both the prefix and the query part
  // were taken off.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "uri.db"));
}

TEST(DbDatabase, CreatesMissingParentDirectories) {
  TempDir dir;
  // Neither "a" nor "b" exists yet, so one missing level being created would not be enough.
  const auto path = dir.path() / "a" / "b" / "index.db";
  auto database = db::Database::open(path);
  ASSERT_TRUE(database.has_value()) << database.error();
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(DbDatabase, OpenFailuresReturnTheUnderlyingMessage) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "a_directory");
  // The stream is a temporary that is destroyed at the end of this statement, so the text is
  // flushed and the file closed before the open reads it.
  std::ofstream(dir.path() / "not_a_database")
      << "this is plain text, not SQLite, and long enough to be read as a header";
  std::ofstream(dir.path() / "plain_file") << "x";

  struct Case {
    std::filesystem::path path;
    std::string error;
  };
  // The first two messages are SQLite's own. The third comes from the file system, because
  // "plain_file" is a regular file and cannot act as a parent directory. The fourth needs the
  // explicit length 17: built from a plain C string, the suffix would end at the NUL and be just
  // "/sub".
  const std::vector<Case> cases = {
      {dir.path() / "a_directory", "unable to open database file"},
      {dir.path() / "not_a_database", "file is not a database"},
      {dir.path() / "plain_file" / "index.db", "Not a directory (os error 20)"},
      {dir.path().string() + std::string("/sub\0dir/index.db", 17), "path contains a NUL character"},
  };
  for (const auto& c : cases) {
    auto database = db::Database::open(c.path);
    // Must be an ASSERT, because error() has a meaning only when the open failed.
    ASSERT_FALSE(database.has_value()) << c.path;
    EXPECT_EQ(database.error(), c.error) << c.path;
  }
  // Handing the path on as a C string would cut it to ".../sub" and create something there,
  // although the caller asked for another name.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "sub")) << "a path cut at its NUL must create nothing";
}

TEST(DbDatabase, UnwritableDirectoryGivesSQLitesText) {
  // Root may write to the directory whatever its mode bits say, so the open would succeed and the
  // test would fail for no reason.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir dir;
  const auto locked = dir.path() / "locked";
  std::filesystem::create_directory(locked);
  // Read and execute without write: the directory can be entered and listed, but no file can be
  // created in it.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  auto database = db::Database::open(locked / "index.db");
  // Write access comes back before the assertions, so that a failing one cannot return with the
  // directory still locked.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  ASSERT_FALSE(database.has_value());
  EXPECT_EQ(database.error(), "unable to open database file");
}

TEST(DbDatabase, ReportsOpeningAndEachMigrationToTheDiagnosticLog) {
  TempDir dir;
  const auto path = dir.path() / "index.db";
  EventRecorder events;
  std::string log;
  {
    // The variable is set just for this block. Once the block ends, the second
    // start_from_environment call reads the restored environment, and the assertion after it
    // confirms that logging is off before the rest of the process goes on.
    testing_support::ScopedEnv on("HALVORA_LOG", "1");
    base::diag::start_from_environment("unit");
    // An ASSERT inside the lambda returns from the lambda alone, so the capture still ends
    // normally and the test carries on to the checks below.
    log = testing_support::standard_error_of([&] { ASSERT_TRUE(db::Database::open(path).has_value()); });
  }
  base::diag::start_from_environment("unit");  // off again for the other tests
  ASSERT_FALSE(base::diag::enabled());

  const auto& logged = db_test::logged_events();
  // One "Applying migration" event per version, two warnings (versions 33 and 34, which meet
  // existing objects even in a new file) and one closing event. With 52 versions that makes 52 + 2
  // + 1 = 55.
  ASSERT_EQ(logged.size(), db::schema::latest_version() + 2u + 1u);
  // Events 0 to 32 announce versions 1 to 33, as no earlier version warns in a new file. The
  // warning for version 33 therefore has index 33, and the announcement of version 34 follows at
  // index 34.
  const auto& warning = logged[33];  // after "Applying migration" 33
  EXPECT_EQ(warning.level, db::LogLevel::warning);
  EXPECT_EQ(warning.message, "migration objects already exist, treating as applied");
  EXPECT_EQ(warning.field("version"), "33");
  EXPECT_EQ(warning.field("error"), "duplicate column name: cover_mode");
  const auto& opened = logged.back();
  EXPECT_EQ(opened.level, db::LogLevel::info);
  EXPECT_EQ(opened.message, "SQLite index opened");
  EXPECT_EQ(opened.field("path"), path.string());
  EXPECT_EQ(logged.front().level, db::LogLevel::info);

  // Each event is one line of the diagnostic log, its fields after its message.
  std::vector<std::string> lines;
  // Cuts the text at each newline: "a\nb\n" gives "a" from 0 to 1, then start moves to 2 and gives
  // "b". Text after the last newline is not collected, so an event without its line end makes the
  // count below fail.
  for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(log.substr(start, end - start));
  }
  // Has to hold before lines are picked by index; it also shows that no event was spread over two
  // lines or lost.
  ASSERT_EQ(lines.size(), logged.size());
  EXPECT_EQ(lines.front(), "unit: Applying migration version=1");
  // The level is printed for a warning but not for the info lines checked before and after. The
  // error value is quoted because it contains spaces.
  EXPECT_EQ(lines[33],
            "unit: migration objects already exist, treating as applied level=warning version=33 "
            "error=\"duplicate column name: cover_mode\"");
  EXPECT_EQ(lines.back(), "unit: SQLite index opened path=" + path.string());
}

// A file left at `version`, then changed by `setup` before the next open.
void prepare_file(const std::filesystem::path& path, std::size_t version, const std::string& setup) {
  // A connection of its own, so the file can be brought to an older version and altered without
  // going through Database::open, which would migrate it to the end.
  RawConnection connection(path);
  // first(version) takes list entries 0 to version - 1, which are versions 1 to version: first(16)
  // leaves the file at version 16, and the next open starts with 17.
  auto migrated = db::schema::migrate(connection.get(), db::schema::migrations().first(version));
  ASSERT_TRUE(migrated.has_value()) << migrated.error();
  // execute returns the error text, empty on success. A failing ASSERT leaves this helper but not
  // the calling test, which then goes on with a half-prepared file.
  ASSERT_EQ(db_test::execute(connection.get(), setup), "");
}

// A version that fails for any other reason is rolled back and stops the
// open; the versions before it stay applied, and the next open resumes there.
TEST(DbDatabase, FailingVersionStopsTheOpenAndIsRetriedNextTime) {
  // stopped_at is the last version that stays recorded, so the failing one is stopped_at + 1. A
  // null column_of_failed_version skips the check that the failed version's column is gone.
  struct Case {
    const char* name;
    std::size_t stopped_at;
    const char* blocker;
    const char* error;
    const char* column_of_failed_version;
  };
  // The two cases fail at different moments. In the first, version 17's own UPDATE hits the
  // trigger; the inserted terminal is needed because a row trigger does not fire on an empty
  // table. In the second, the batch of version 25 succeeds and the insert of its version row is
  // refused, so the column it added must be undone as well. The WHEN condition lets other version
  // rows pass.
  const std::vector<Case> cases = {
      {"batch fails", 16,
       "INSERT INTO terminals (id, name, remote_folder_id) VALUES ('t1', 'Shop', 'r1');"
       "CREATE TRIGGER blocker BEFORE UPDATE ON terminals BEGIN SELECT RAISE(ABORT, 'terminals are frozen'); END;",
       "terminals are frozen", nullptr},
      {"recording the version fails", 24,
       "CREATE TRIGGER blocker BEFORE INSERT ON schema_version WHEN new.version = 25 "
       "BEGIN SELECT RAISE(ABORT, 'version 25 refused'); END;",
       "version 25 refused", "account_scope"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = dir.path() / "index.db";
    prepare_file(path, c.stopped_at, c.blocker);

    auto refused = db::Database::open(path);
    ASSERT_FALSE(refused.has_value());
    // The text given to RAISE in the trigger has to come through unchanged, with nothing put
    // before or after it.
    EXPECT_EQ(refused.error(), c.error);
    {
      // Lives in its own block so that this connection is gone before the file is opened again.
      RawConnection after(path);
      EXPECT_EQ(value(after.get(), "SELECT max(version) FROM schema_version"), std::to_string(c.stopped_at));
      if (c.column_of_failed_version != nullptr) {
        // Zero means the added column was rolled back together with the refused version row. If it
        // had stayed, the next open would find it there and treat version 25 as already applied.
        EXPECT_EQ(value(after.get(), std::string("SELECT count(*) FROM pragma_table_info('terminals') WHERE name = '") +
                                         c.column_of_failed_version + "'"),
                  "0");
      }
      // With the trigger still in place, the retry would stop at the same version again.
      ASSERT_EQ(db_test::execute(after.get(), "DROP TRIGGER blocker"), "");
    }
    auto resumed = db::Database::open(path);
    ASSERT_TRUE(resumed.has_value()) << resumed.error();
    // version is the primary key, so no number can occur twice. A count equal to the highest
    // version therefore means that there is no gap: "52 52" for 52 versions.
    EXPECT_EQ(value(*resumed, "SELECT count(*) || ' ' || max(version) FROM schema_version"),
              std::to_string(latest_version()) + " " + std::to_string(latest_version()));
  }
}

// An "already exists" failure half-way through a batch undoes the batch's
// earlier statements and still records the version.
TEST(DbDatabase, ExistingObjectMidBatchRecordsTheVersionWithoutItsOtherChanges) {
  TempDir dir;
  const auto path = dir.path() / "index.db";
  // Takes the index name that version 7 wants to use, but puts it on another column, so that
  // version 7 fails at its CREATE INDEX after its earlier statements have run.
  prepare_file(path, 6, "CREATE INDEX idx_terminals_kind ON terminals(name);");
  EventRecorder events;
  auto database = db::Database::open(path);
  ASSERT_TRUE(database.has_value()) << database.error();

  // Version 7 is here because of the prepared index. 33 and 34 are the same warnings that a new
  // file gives.
  EXPECT_THAT(events.versions_of("migration objects already exist, treating as applied"), ElementsAre("7", "33", "34"));
  // The open begins at version 7, so event 0 announces it and event 1 is its warning.
  EXPECT_EQ(db_test::logged_events()[1].field("error"), "index idx_terminals_kind already exists");
  // Neither column may remain: the batch is undone as a whole, though its version counts as
  // applied and no later open will run it again.
  EXPECT_EQ(
      value(*database, "SELECT count(*) FROM pragma_table_info('terminals') WHERE name IN ('kind', 'agent_provider')"),
      "0");
  EXPECT_EQ(value(*database, "SELECT count(*) FROM schema_version"), std::to_string(latest_version()));
}

// Inserts count rows with ids such as "2-0", "2-1" and so on. Each row is one with_connection
// call, so threads that share the connection can take turns between rows. Prefixes must differ
// between callers, because id is the primary key.
void insert_rows(const db::Database& database, const std::string& prefix, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string id = prefix + std::to_string(i);
    // The return type is spelled out so that the error is copied into a string inside the call. A
    // bare pointer from sqlite3_errmsg refers to memory of the connection, which the next
    // statement, perhaps from another thread, may change.
    const std::string error = database.with_connection([&](sqlite3* c) -> std::string {
      sqlite3_stmt* statement = nullptr;
      // ?1 appears twice, so a single bind fills both id and title. If the prepare fails,
      // statement stays null, the step does not return SQLITE_DONE and the function reports an
      // error.
      sqlite3_prepare_v2(
          c, "INSERT INTO memories (id, project_id, type, title, content) VALUES (?1, 'p', 'note', ?1, 'x')", -1,
          &statement, nullptr);
      // SQLITE_TRANSIENT makes SQLite take its own copy of the text; the length -1 means up to the
      // terminating NUL.
      sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      // The result is kept before the statement is finalized, since it decides what the lambda
      // returns.
      const int rc = sqlite3_step(statement);
      sqlite3_finalize(statement);
      return rc == SQLITE_DONE ? "" : sqlite3_errmsg(c);
    });
    // The first failed row ends this function, and so the work of the calling thread, without
    // stopping the other threads.
    ASSERT_EQ(error, "") << id;
  }
}

TEST(DbDatabase, CopiesShareOneConnectionAcrossThreads) {
  TempDir dir;
  const auto path = dir.path() / "index.db";
  {
    // The inner block holds the handle and all its copies. They must be gone before the check
    // after the block, which expects the connection to be closed.
    const db::Database database = open_or_fail(path);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
      // Each thread receives its own handle object. The lambda below captures it by value, so
      // nothing in it refers to the loop's local variables once the iteration is over.
      db::Database copy = database;  // NOLINT(performance-unnecessary-copy-initialization): the copy is tested
      std::string prefix = std::to_string(t);
      prefix += '-';
      writers.emplace_back([copy, prefix] { insert_rows(copy, prefix, 150); });
    }
    // Every writer must be finished before the rows are counted, and a std::thread that is
    // destroyed without a join ends the program.
    for (auto& writer : writers) writer.join();

    const db::Database copy = database;  // NOLINT(performance-unnecessary-copy-initialization): the copy is tested
    // Compares the raw connection pointers: a copy has to refer to the same connection, not to a
    // second one on the same file.
    EXPECT_EQ(copy.with_connection([](sqlite3* c) { return c; }),
              database.with_connection([](sqlite3* c) { return c; }));
    // 4 threads with 150 rows each. A lost or failed insert would lower the number.
    EXPECT_EQ(value(database, "SELECT count(*) FROM memories"), "600");
    // FTS5 takes commands as inserts into a column named like the table. The check gives an error
    // if the index is damaged and no row otherwise, so "(no row)" is the good result.
    EXPECT_EQ(value(database, "INSERT INTO memories_fts(memories_fts) VALUES ('integrity-check')"), "(no row)");
  }
  // The last copy gone, the connection is closed: SQLite removes the log file.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "index.db-wal"));
}

// A write lock held by another process is waited for (busy timeout), not
// reported at once as "database is locked".
TEST(DbDatabase, WaitsForAnotherConnectionsWriteLock) {
  TempDir dir;
  const auto path = dir.path() / "index.db";
  // Opened before the other connection takes the lock, so that the wait measured below is that of
  // an ordinary write and not of the open.
  const db::Database database = open_or_fail(path);
  RawConnection other(path);
  // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait until the first
  // write.
  ASSERT_EQ(db_test::execute(other.get(), "BEGIN IMMEDIATE; INSERT INTO sync_state (key) VALUES ('held');"), "");
  // Written by the writer thread and read by this one while both run, hence atomic.
  std::atomic<bool> finished{false};
  std::thread writer([&] {
    insert_rows(database, "waiting-", 1);
    finished = true;
  });
  // Long enough for the writer to reach the lock, and far below its five-second timeout, so it
  // should still be waiting when the lock is released.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Sampled before the COMMIT. Read afterwards, the flag could be true even though the writer had
  // waited correctly.
  const bool finished_while_locked = finished;
  ASSERT_EQ(db_test::execute(other.get(), "COMMIT"), "");
  writer.join();
  EXPECT_FALSE(finished_while_locked);
  EXPECT_EQ(value(database, "SELECT count(*) FROM memories"), "1");
}

// Another process that migrates the same file slowly holds the write lock,
// in all, for longer than a busy timeout, letting go only between versions.
// The open waits as long as versions keep being recorded, and runs no batch
// that the other process has applied.
TEST(DbDatabase, WaitsForTheLockWhileAnotherProcessKeepsMigrating) {
  TempDir dir;
  const auto path = dir.path() / "index.db";
  const auto list = db::schema::migrations();
  RawConnection other(path);
  // Leaves versions 41 and up to do. With 52 versions that is 12 batches, each followed by 500 ms
  // under the lock: about 6 seconds in all, more than the 5-second busy timeout.
  ASSERT_TRUE(db::schema::migrate(other.get(), list.first(40)).has_value());
  ASSERT_EQ(db_test::execute(other.get(), "PRAGMA foreign_keys = OFF"), "");
  // The first lock is taken here, before the thread starts, so that the open below is certain to
  // find the file locked. The thread's first round therefore begins with locked set and skips its
  // own BEGIN.
  ASSERT_EQ(db_test::execute(other.get(), "BEGIN IMMEDIATE"), "");

  std::vector<std::string> applied_by_other;
  std::string other_error;
  std::thread migrating([&] {
    for (bool locked = true;; locked = false) {
      if (!locked && (other_error = db_test::execute(other.get(), "BEGIN IMMEDIATE")) != "") return;
      // Read again under the lock in each round, because the opening side may have applied
      // versions while the lock was free.
      const int recorded = std::stoi(value(other.get(), "SELECT MAX(version) FROM schema_version"));
      // Nothing is left to do, whichever side recorded the last version. The empty transaction
      // still has to be ended to release the lock.
      if (recorded >= static_cast<int>(list.size())) {
        other_error = db_test::execute(other.get(), "COMMIT");
        return;
      }
      const std::string version = std::to_string(recorded + 1);
      // The list starts at index 0 and versions at 1: with 40 recorded, list[40] is version 41.
      // The batch and its version row share one transaction, so the other side sees both or
      // neither.
      other_error =
          db_test::execute(other.get(), std::string(list[static_cast<std::size_t>(recorded)]) +
                                            "; INSERT INTO schema_version (version) VALUES (" + version + ")");
      if (other_error != "") return;
      applied_by_other.push_back(version);
      // The pause comes before the COMMIT, so the time is spent holding the lock. Between this
      // COMMIT and the next BEGIN the other side has a short chance to get in.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if ((other_error = db_test::execute(other.get(), "COMMIT")) != "") return;
    }
  });
  EventRecorder recorder;
  auto database = db::Database::open(path);
  // The join comes before other_error and applied_by_other are read. The thread writes both
  // without a lock, and the join is what makes reading them here well defined.
  migrating.join();

  ASSERT_TRUE(database.has_value()) << database.error();
  EXPECT_EQ(other_error, "");
  std::vector<std::string> applied = applied_by_other;
  // The recorder sees the versions that the open ran itself; the thread runs its batches as plain
  // SQL and keeps its own list. Which side gets which version differs from run to run, so the two
  // lists are merged before they are compared.
  for (const auto& version : recorder.versions_of("Applying migration")) applied.push_back(version);
  // Compared as numbers, since as text "100" would sort before "99".
  std::sort(applied.begin(), applied.end(), [](const auto& a, const auto& b) { return std::stoi(a) < std::stoi(b); });
  // A version run by both sides would appear twice, and a skipped one would be absent; either
  // makes the lists differ.
  EXPECT_EQ(applied, version_range(41, latest_version())) << "every version applied exactly once";
  // The versions that warn in a new file, 33 and 34, were applied before the open. A warning here
  // would mean that a batch was run a second time.
  EXPECT_THAT(recorder.versions_of("migration objects already exist, treating as applied"), ElementsAre());
  EXPECT_EQ(database->with_connection(
                [](sqlite3* c) { return db_test::rows(c, "SELECT version FROM schema_version ORDER BY version"); }),
            version_range(1, latest_version()));
}

// A lock held without any version being recorded is given up on after the
// busy timeout, with SQLite's text; the file stays as it was.
TEST(DbDatabase, LockHeldWithoutProgressFailsTheOpen) {
  TempDir dir;
  const auto path = dir.path() / "index.db";
  RawConnection other(path);
  ASSERT_TRUE(db::schema::migrate(other.get(), db::schema::migrations().first(40)).has_value());
  // The lock is held by the same thread that calls open, so nothing can release it in the meantime
  // and the open has to give up by itself. The insert stays uncommitted and records no version.
  ASSERT_EQ(db_test::execute(other.get(), "BEGIN IMMEDIATE; INSERT INTO sync_state (key) VALUES ('held');"), "");
  auto database = db::Database::open(path);
  // Ends the transaction before the checks, so the version is read from committed data.
  ASSERT_EQ(db_test::execute(other.get(), "ROLLBACK"), "");

  ASSERT_FALSE(database.has_value());
  EXPECT_EQ(database.error(), "database is locked");
  EXPECT_EQ(value(other.get(), "SELECT MAX(version) FROM schema_version"), "40");
}

// Several programs opening a new file at once all end up with the one
// migrated file, none of them failing.
TEST(DbDatabase, SimultaneousFirstOpensAllSucceed) {
  TempDir dir;
  const auto path = dir.path() / "index.db";
  // Sized in advance, and each thread writes just its own element, so no lock is needed. An
  // element that stays empty means that this open succeeded.
  std::vector<std::optional<std::string>> errors(4);
  std::vector<std::thread> openers;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    // i is captured by value because the loop goes on changing it while the threads run; the rest
    // is captured by reference and outlives them thanks to the joins below.
    openers.emplace_back([&, i] {
      auto database = db::Database::open(path);
      if (!database) errors[i] = database.error();
    });
  }
  for (auto& opener : openers) opener.join();
  for (const auto& error : errors) EXPECT_EQ(error, std::nullopt);

  const db::Database database = open_or_fail(path);
  // Each version must be there once and in full, although any of the four opens may have applied
  // it.
  EXPECT_EQ(database.with_connection(
                [](sqlite3* c) { return db_test::rows(c, "SELECT version FROM schema_version ORDER BY version"); }),
            version_range(1, latest_version()));
  EXPECT_EQ(value(database, "PRAGMA integrity_check"), "ok");
}

// While a reader holds an old snapshot, no checkpoint can finish and the
// write-ahead log grows with every commit. Once the reader lets go (its
// connection stays open, as the desktop application's does all day), a few
// more writes on the handle bring the file back to at most 64 MiB.
TEST(DbDatabase, WriteAheadLogShrinksAfterABurst) {
  // 64 * 1048576 = 67108864 bytes.
  constexpr std::uintmax_t kLimit = std::uintmax_t{64} << 20;
  TempDir dir;
  const auto path = dir.path() / "index.db";
  const auto wal = dir.path() / "index.db-wal";
  auto database = open_or_fail(path);
  RawConnection reader(path);
  ASSERT_EQ(db_test::execute(reader.get(), "BEGIN"), "");
  // A plain BEGIN takes no snapshot yet. This first read pins it, and without it the reader would
  // not hold back any checkpoint.
  ASSERT_EQ(value(reader.get(), "SELECT COUNT(*) FROM sync_state"), "0");

  // 80 MiB of values in separate commits, well past the 64 MiB limit. The log cannot start over in
  // between, because the reader still needs the old state.
  for (int i = 0; i < 80; ++i) {  // 1 MiB each, one commit each
    ASSERT_EQ(db_test::execute(database, "INSERT INTO sync_state (key, value) VALUES ('k" + std::to_string(i) +
                                             "', zeroblob(1048576))"),
              "");
  }
  const std::uintmax_t peak = std::filesystem::file_size(wal);
  // A precondition of the test: if the log had stayed small, the last check would pass without
  // showing anything.
  ASSERT_GT(peak, kLimit) << "the burst should have outgrown the limit";

  // Ends the snapshot but leaves the connection open. Closing it would be an easier case than the
  // one tested here.
  ASSERT_EQ(db_test::execute(reader.get(), "COMMIT"), "");
  std::vector<std::uintmax_t> after;
  // Small updates of rows that exist, so they add little to the log themselves. The size after
  // each one is kept for the failure message.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(
        db_test::execute(database, "UPDATE sync_state SET value = 'small' WHERE key = 'k" + std::to_string(i) + "'"),
        "");
    after.push_back(std::filesystem::file_size(wal));
  }
  // Just the last size has to fit. The first writes may still find the log at its peak, as a
  // checkpoint copies pages into the database without necessarily shortening the log file.
  EXPECT_LE(after.back(), kLimit) << "peak " << peak << ", then " << ::testing::PrintToString(after);
}

}  // namespace
