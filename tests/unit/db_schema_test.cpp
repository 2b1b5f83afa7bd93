// The schema a file ends with, whatever version it starts from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "db/schema.h"
#include "db_schema_description.h"
#include "db_test_support.h"

namespace {

using db_test::describe_schema;
using db_test::EventRecorder;
using db_test::latest_version;
using db_test::RawConnection;
using db_test::rows;
using db_test::SchemaDescription;
using db_test::TempDir;
using db_test::value;
using db_test::version_range;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Both texts have to match what the migration code reports while it runs. If the wording changes
// there, the version lists that the tests collect with versions_of no longer match the expected
// ones.
constexpr const char* kApplying = "Applying migration";
constexpr const char* kTreatedAsApplied = "migration objects already exist, treating as applied";

// Compares object by object so that a failure names the table.
void expect_schema(const SchemaDescription& actual, const SchemaDescription& expected) {
  // The names are compared as whole lists first. This is the check that reports a missing object,
  // and also the one that catches an extra object, because the loop further down walks the
  // expected names alone.
  std::vector<std::string> actual_names;
  std::vector<std::string> expected_names;
  for (const auto& [name, lines] : actual) actual_names.push_back(name);
  for (const auto& [name, lines] : expected) expected_names.push_back(name);
  EXPECT_EQ(actual_names, expected_names);
  for (const auto& [name, lines] : expected) {
    const auto found = actual.find(name);
    // A missing name has already failed in the list comparison, so it is skipped here instead of
    // dereferencing end(). EXPECT rather than ASSERT lets one run report every table that differs.
    if (found == actual.end()) continue;
    EXPECT_EQ(found->second, lines) << "in " << name;
  }
}

// Parsed on the first call and kept in a function-local static, so the returned reference stays
// valid for the rest of the program and the later tests reuse the same description.
const SchemaDescription& final_schema() {
  static const SchemaDescription description = db_test::parse_description(db_test::kFinalSchema);
  return description;
}

// The versions come back as strings in ascending order, the form in which version_range builds its
// list. Without ORDER BY the comparison would depend on the order in which SQLite happens to visit
// the rows.
std::vector<std::string> recorded_versions(const db::Database& database) {
  return database.with_connection(
      [](sqlite3* c) { return rows(c, "SELECT version FROM schema_version ORDER BY version"); });
}

// A file left at `version` by an older program: the first migrations only.
void build_file_at(const std::filesystem::path& path, std::size_t version) {
  // The connection is local, so it is gone before the caller opens the same path again.
  RawConnection connection(path);
  // Takes the leading entries of the full list. Version 5 means list indexes 0 to 4, because
  // version numbers start at 1.
  auto migrated = db::schema::migrate(connection.get(), db::schema::migrations().first(version));
  // ASSERT needs a void function and leaves just this helper, not the test that called it. Callers
  // carry on after a failure here, so they need a check of their own before they rely on the file.
  ASSERT_TRUE(migrated.has_value()) << migrated.error();
}

TEST(DbSchema, FreshFileGetsTheFinalSchemaAndRecordsAllVersions) {
  TempDir dir;
  // Created before the open call, because the migrations run inside open and their events would
  // otherwise be missed. Locals are destroyed in reverse order, so the database goes before the
  // recorder and before the directory that holds its file.
  EventRecorder events;
  auto database = db::Database::open(dir.path() / "index.db");
  ASSERT_TRUE(database.has_value()) << database.error();

  expect_schema(describe_schema(*database), final_schema());
  EXPECT_THAT(recorded_versions(*database), ElementsAreArray(version_range(1, latest_version())));
  // The "applying" event is expected for all versions, including 33 and 34. A version that is
  // treated as applied therefore reports both events, and gets its row in schema_version as well.
  EXPECT_THAT(events.versions_of(kApplying), ElementsAreArray(version_range(1, latest_version())));
  // Only the two repeated column additions meet existing objects.
  EXPECT_THAT(events.versions_of(kTreatedAsApplied), ElementsAre("33", "34"));
  // Ties the written description to the migration list. Adding a migration without bringing the
  // description and its version number up to date fails here.
  EXPECT_EQ(db::schema::latest_version(), db_test::kFinalSchemaVersion);
}

// The three triggers of each full-text index keep it equal to its table
// through insert, update and delete (FTS5's integrity-check compares them).
TEST(DbSchema, FullTextTriggersKeepTheIndexesInStep) {
  TempDir dir;
  auto database = db::Database::open(dir.path() / "index.db");
  ASSERT_TRUE(database.has_value()) << database.error();
  // Each table gets two rows, one to be updated and one to be deleted, so insert, update and
  // delete triggers all fire. What remains is m1 titled 'token refresh' with content 'login loops'
  // and tag 'auth', and c1 with the text 'release the gadget'.
  const std::string setup = R"sql(
INSERT INTO memories (id, project_id, type, title, content, tags) VALUES
  ('m1', 'p', 'bug', 'oauth crash', 'login loops', 'auth'),
  ('m2', 'p', 'fix', 'cache warmup', 'prefetch', '');
UPDATE memories SET title = 'token refresh' WHERE id = 'm1';
DELETE FROM memories WHERE id = 'm2';
INSERT INTO conversation_events (id, terminal_id, provider, source, role, text, timestamp_ms, dedupe_key, created_at, updated_at)
  VALUES ('c1', 't', 'claude', 'chat', 'user', 'deploy the widget', 1, 'k1', 1, 1),
         ('c2', 't', 'claude', 'chat', 'assistant', 'gone soon', 2, 'k2', 2, 2);
UPDATE conversation_events SET text = 'release the gadget' WHERE id = 'c1';
DELETE FROM conversation_events WHERE id = 'c2';
)sql";
  // execute hands back the error text, so an empty string means that the whole batch ran.
  ASSERT_EQ(db_test::execute(*database, setup), "");

  struct Case {
    const char* query;
    const char* expected;
  };
  // The queries look for new words and for old ones. 'token' finds the updated title of m1, while
  // 'oauth OR cache' must find nothing: 'oauth' stood in the title m1 had before, 'cache' in the
  // deleted m2. The queries 'tags:auth' and 'role:user' are FTS5 column filters, so they also
  // prove that those columns are indexed under these names. An integrity-check is an INSERT that
  // returns no row when it succeeds, hence "(no row)".
  const std::vector<Case> cases = {
      {"INSERT INTO memories_fts(memories_fts) VALUES ('integrity-check')", "(no row)"},
      {"INSERT INTO conversation_events_fts(conversation_events_fts) VALUES ('integrity-check')", "(no row)"},
      {"SELECT count(*) FROM memories_fts WHERE memories_fts MATCH 'token'", "1"},
      {"SELECT count(*) FROM memories_fts WHERE memories_fts MATCH 'oauth OR cache'", "0"},
      {"SELECT count(*) FROM memories_fts WHERE memories_fts MATCH 'tags:auth'", "1"},
      {"SELECT count(*) FROM conversation_events_fts WHERE conversation_events_fts MATCH 'gadget'", "1"},
      {"SELECT count(*) FROM conversation_events_fts WHERE conversation_events_fts MATCH 'widget OR gone'", "0"},
      {"SELECT count(*) FROM conversation_events_fts WHERE conversation_events_fts MATCH 'role:user'", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(value(*database, c.query), c.expected) << c.query;
}

// Rows written at an older version survive the later rebuilds and backfills.
struct UpgradeCase {
  // Last version applied before the file is reopened. It also names the test case, so it has to be
  // unique among the cases.
  std::size_t stopped_at;
  // SQL run against the old schema, so it may use just the tables, columns and check values that
  // exist at stopped_at.
  std::string setup;
  // Run in order on the upgraded file. Some checks insert rows themselves, so those that read the
  // seeded rows of the same table have to come before them.
  std::vector<std::pair<std::string, std::string>> checks;  // query, expected value
  // Versions after stopped_at that are expected to meet their own objects. It is "33" and "34" for
  // files stopped before them, and empty for the file stopped at 47, which already has both
  // recorded.
  std::vector<std::string> treated_as_applied;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UpgradeCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const UpgradeCase& c, std::ostream* out) { *out << "file stopped at version " << c.stopped_at; }

class DbSchemaUpgrade : public ::testing::TestWithParam<UpgradeCase> {};

TEST_P(DbSchemaUpgrade, ReopenedOlderFileReachesTheFinalSchemaKeepingItsRows) {
  const UpgradeCase& c = GetParam();
  TempDir dir;
  const auto path = dir.path() / "index.db";
  build_file_at(path, c.stopped_at);
  {
    // Scoped so that this connection is gone before Database::open works on the same file.
    RawConnection older(path);
    // Proves that the file really stopped where the case says. It also ends the test when
    // build_file_at failed, since the ASSERT in there could not.
    ASSERT_EQ(value(older.get(), "SELECT max(version) FROM schema_version"), std::to_string(c.stopped_at));
    ASSERT_EQ(db_test::execute(older.get(), c.setup), "");
  }

  // Created after build_file_at, whose own migrations would otherwise be counted among the events
  // of the upgrade.
  EventRecorder events;
  auto database = db::Database::open(path);
  ASSERT_TRUE(database.has_value()) << database.error();
  expect_schema(describe_schema(*database), final_schema());
  EXPECT_THAT(recorded_versions(*database), ElementsAreArray(version_range(1, latest_version())));
  // Just the versions the file lacks may run. A file stopped at 47 must report 48 and up, and no
  // earlier version a second time.
  EXPECT_THAT(events.versions_of(kApplying),
              ElementsAreArray(version_range(static_cast<int>(c.stopped_at) + 1, latest_version())));
  EXPECT_EQ(events.versions_of(kTreatedAsApplied), c.treated_as_applied);
  for (const auto& [query, expected] : c.checks) EXPECT_EQ(value(*database, query), expected) << query;
  EXPECT_EQ(value(*database, "PRAGMA foreign_key_check"), "(no row)");
  EXPECT_EQ(value(*database, "PRAGMA integrity_check"), "ok");
}

// Each file stops ahead of versions that have to carry its rows over. After 5, version 6 rebuilds
// terminals while files and drive_folders refer to it. At that point drive_folders has rel_path as
// its key and no id, so the expected id 1 is given out during the upgrade. After 29, version 30
// creates a full-text index and must fill it from rows already present. After 47, the rebuilds
// widen the kind checks; the new power-up gets id 10, following the kept row 9, which shows that
// numbering continues.
INSTANTIATE_TEST_SUITE_P(
    StoppedFiles, DbSchemaUpgrade,
    ::testing::Values(
        // Files and folders pointing at a terminal while `terminals` is rebuilt.
        UpgradeCase{5,
                    R"sql(
INSERT INTO terminals (id, name, remote_folder_id) VALUES ('t1', 'Shop', 'r1');
INSERT INTO files (id, local_path, name, sync_status, terminal_id) VALUES (4, '/b.txt', 'b.txt', 'pending_upload', 't1');
INSERT INTO drive_folders (rel_path, drive_folder_id, terminal_id) VALUES ('docs', 'f1', 't1');
)sql",
                    {{"SELECT id || '|' || local_path || '|' || sync_status || '|' || terminal_id FROM files",
                      "4|/b.txt|pending_upload|t1"},
                     {"SELECT id || '|' || rel_path || '|' || terminal_id FROM drive_folders", "1|docs|t1"},
                     {"SELECT name || '|' || remote_folder_id FROM terminals", "Shop|r1"}},
                    {"33", "34"}},
        UpgradeCase{
            20,
            R"sql(
INSERT INTO terminals (id, name, remote_folder_id, skip_ai_permissions) VALUES ('t1', 'Shop', 'r1', 0);
INSERT INTO files (id, local_path, drive_file_id, name, sync_status, terminal_id)
  VALUES (7, '/a.txt', 'd1', 'a.txt', 'synced', 't1');
INSERT INTO drive_folders (rel_path, drive_folder_id, terminal_id) VALUES ('docs', 'f1', 't1');
INSERT INTO terminal_powerups (id, terminal_id, power_up_kind, power_up_slug) VALUES (3, 't1', 'skill', 'pdf');
INSERT INTO vault_secrets (terminal_id, key, value_blob) VALUES ('t1', 'API', x'00');
)sql",
            {{"SELECT id || '|' || local_path || '|' || drive_file_id || '|' || terminal_id FROM files",
              "7|/a.txt|d1|t1"},
             {"SELECT id || '|' || rel_path || '|' || drive_folder_id || '|' || terminal_id FROM drive_folders",
              "1|docs|f1|t1"},
             {"SELECT id || '|' || power_up_kind || '|' || power_up_slug FROM terminal_powerups", "3|skill|pdf"},
             {"SELECT name || '|' || skip_ai_permissions || '|' || kind FROM terminals", "Shop|0|folder"},
             {"SELECT deleted FROM vault_secrets", "0"}},
            {"33", "34"}},
        UpgradeCase{
            29,
            R"sql(
INSERT INTO conversation_events (id, terminal_id, provider, source, role, text, timestamp_ms, dedupe_key, created_at, updated_at)
  VALUES ('c1', 't', 'claude', 'chat', 'user', 'invoice reminder', 1, 'k1', 1, 1);
)sql",
            {{"SELECT id FROM conversation_events_fts f JOIN conversation_events e ON e.rowid = f.rowid "
              "WHERE conversation_events_fts MATCH 'invoice'",
              "c1"},
             {"INSERT INTO conversation_events_fts(conversation_events_fts) VALUES ('integrity-check')", "(no row)"}},
            {"33", "34"}},
        UpgradeCase{32,
                    R"sql(
INSERT INTO memories (id, project_id, type, title, content) VALUES ('m1', '/p', 'bug', 'oauth crash', 'loops');
UPDATE terminals SET cover_mode = 'image';
)sql",
                    {{"SELECT m.id FROM memories m JOIN memories_fts f ON m.rowid = f.rowid "
                      "WHERE memories_fts MATCH 'oauth'",
                      "m1"},
                     {"INSERT INTO memories_fts(memories_fts) VALUES ('integrity-check')", "(no row)"}},
                    {"33", "34"}},
        UpgradeCase{
            47,
            R"sql(
INSERT INTO terminals (id, name, remote_folder_id) VALUES ('t1', 'Shop', 'r1');
INSERT INTO terminal_powerups (id, terminal_id, power_up_kind, power_up_slug) VALUES (9, 't1', 'connector', 'crm');
INSERT INTO context_source_entries (id, terminal_id, kind, title, uri, origin, content_text, inclusion_state,
                                    freshness_state, metadata_json)
  VALUES ('e1', 't1', 'books', 'Ledger', 'file:///l', 'user', 'body', 'cite_only', 'fresh', '{}');
)sql",
            {{"SELECT id || '|' || power_up_kind FROM terminal_powerups", "9|connector"},
             {"SELECT id || '|' || kind || '|' || content_text || '|' || inclusion_state || '|' || metadata_json "
              "FROM context_source_entries",
              "e1|books|body|cite_only|{}"},
             // the widened checks accept the new kinds
             {"INSERT INTO terminal_powerups (terminal_id, power_up_kind, power_up_slug) "
              "VALUES ('t1', 'plugin', 'x') RETURNING id",
              "10"},
             {"INSERT INTO context_source_entries (id, terminal_id, kind, title, uri, origin, inclusion_state, "
              "freshness_state) VALUES ('e2', 't1', 'documents', 'D', 'u', 'o', 'partial', 'stale') "
              "RETURNING kind",
              "documents"}},
            {}}),
    [](const ::testing::TestParamInfo<UpgradeCase>& case_info) {
      // Gives names such as StoppedAt5. GoogleTest wants these suffixes unique and made of
      // letters, digits and underscores, so two cases cannot share a stopped_at value.
      return "StoppedAt" + std::to_string(case_info.param.stopped_at);
    });

// Tables in the shapes that older versions left them in: files stopped at
// those versions (the desktop application's or ours) are rebuilt from these.
struct ShapeCase {
  // Number of leading migrations to run before the shapes are compared.
  std::size_t version;
  const char* shapes;  // blocks in the format of the final schema
};

TEST(DbSchema, OlderVersionsLeaveTheirOwnShapes) {
  // The shapes show what the later rebuilds have to change. At version 2 local_path is unique
  // across the whole files table; at 36 it is unique per terminal through
  // ux_files_terminal_local_path, while drive_file_id still has its table-wide constraint. SQLite
  // cannot drop such a constraint with ALTER TABLE, so the table has to be rebuilt. At 47 the kind
  // checks still have their short lists, without 'plugin' and 'documents'.
  const std::vector<ShapeCase> cases = {
      {2, R"schema(
table files
  id INTEGER PK AUTOINCREMENT
  local_path TEXT
  drive_file_id TEXT
  name TEXT NOT NULL
  mime_type TEXT
  local_hash TEXT
  local_size INTEGER
  local_modified_at INTEGER
  remote_modified_at INTEGER
  remote_md5 TEXT
  remote_version TEXT
  sync_status TEXT NOT NULL
  error_message TEXT
  last_synced_at INTEGER
  created_at INTEGER NOT NULL DEFAULT now-ms
  updated_at INTEGER NOT NULL DEFAULT now-ms
  check sync_status IN ('synced', 'pending_upload', 'pending_download', 'conflict', 'deleted', 'error')
  unique (local_path)
  unique (drive_file_id)
  index idx_files_sync_status (sync_status)
  index idx_files_drive_id (drive_file_id)
  index idx_files_local_path (local_path)

table drive_folders
  rel_path TEXT PK
  drive_folder_id TEXT NOT NULL
  created_at INTEGER NOT NULL DEFAULT now-ms
  index idx_drive_folders_id (drive_folder_id)
)schema"},
      {5, R"schema(
table terminals
  id TEXT PK
  name TEXT NOT NULL
  color TEXT NOT NULL DEFAULT '#888'
  remote_folder_id TEXT NOT NULL
  local_mount_path TEXT
  last_active_at INTEGER
  created_at INTEGER NOT NULL DEFAULT now-ms
  updated_at INTEGER NOT NULL DEFAULT now-ms
  deleted INTEGER NOT NULL DEFAULT 0
  deleted_at INTEGER
  description TEXT NOT NULL DEFAULT ''
  avatar_emoji TEXT
  is_favorite INTEGER NOT NULL DEFAULT 0
  unique (remote_folder_id)
  index idx_terminals_deleted (deleted)

table drive_folders
  rel_path TEXT PK
  drive_folder_id TEXT NOT NULL
  created_at INTEGER NOT NULL DEFAULT now-ms
  terminal_id TEXT
  foreign key (terminal_id) references terminals(id)
  index idx_drive_folders_id (drive_folder_id)
  index idx_drive_folders_terminal_id (terminal_id)
)schema"},
      {36, R"schema(
table files
  id INTEGER PK AUTOINCREMENT
  local_path TEXT
  drive_file_id TEXT
  name TEXT NOT NULL
  mime_type TEXT
  local_hash TEXT
  local_size INTEGER
  local_modified_at INTEGER
  remote_modified_at INTEGER
  remote_md5 TEXT
  remote_version TEXT
  sync_status TEXT NOT NULL
  error_message TEXT
  last_synced_at INTEGER
  created_at INTEGER NOT NULL DEFAULT now-ms
  updated_at INTEGER NOT NULL DEFAULT now-ms
  terminal_id TEXT
  check sync_status IN ('synced', 'pending_upload', 'pending_download', 'conflict', 'deleted', 'error')
  foreign key (terminal_id) references terminals(id)
  unique (drive_file_id)
  index idx_files_sync_status (sync_status)
  index idx_files_drive_id (drive_file_id)
  index idx_files_local_path (local_path)
  index idx_files_terminal_id (terminal_id)
  unique index ux_files_terminal_local_path (terminal_id, local_path)
)schema"},
      {47, R"schema(
table terminal_powerups
  id INTEGER PK AUTOINCREMENT
  terminal_id TEXT NOT NULL
  power_up_kind TEXT NOT NULL
  power_up_slug TEXT NOT NULL
  created_at INTEGER NOT NULL DEFAULT now-ms
  check power_up_kind IN ('connector', 'skill')
  unique (terminal_id, power_up_kind, power_up_slug)
  index idx_terminal_powerups_terminal (terminal_id)

table context_source_entries
  id TEXT PK
  terminal_id TEXT NOT NULL
  kind TEXT NOT NULL
  title TEXT NOT NULL
  uri TEXT NOT NULL
  origin TEXT NOT NULL
  content_text TEXT
  inclusion_state TEXT NOT NULL
  inclusion_reason TEXT NOT NULL DEFAULT ''
  token_estimate INTEGER
  byte_size INTEGER
  item_count INTEGER
  freshness_state TEXT NOT NULL
  metadata_json TEXT
  created_at INTEGER NOT NULL DEFAULT now-ms
  updated_at INTEGER NOT NULL DEFAULT now-ms
  foreign key (terminal_id) references terminals(id) on delete CASCADE
  check kind IN ('web', 'pasted', 'books', 'generated')
  check inclusion_state IN ('complete', 'partial', 'connected', 'name_only', 'search_only', 'cite_only', 'not_used')
  check freshness_state IN ('fresh', 'stale', 'error', 'permission_needed', 'unknown')
  index idx_context_source_entries_terminal_kind (terminal_id, kind)
  index idx_context_source_entries_terminal_state (terminal_id, inclusion_state)

table agent_secret_policies
  terminal_id TEXT NOT NULL
  key TEXT NOT NULL
  origin TEXT NOT NULL
  auth_mode TEXT NOT NULL
  auth_name TEXT
  allow_write INTEGER NOT NULL DEFAULT 0
  created_at INTEGER NOT NULL DEFAULT now-ms
  updated_at INTEGER NOT NULL DEFAULT now-ms
  allow_send_value INTEGER NOT NULL DEFAULT 0
  primary key (terminal_id, key)
  check auth_mode IN ('bearer', 'header', 'query')
  check allow_write IN (0, 1)
  check allow_send_value IN (0, 1)
  index idx_agent_secret_policies_terminal (terminal_id)
)schema"},
  };
  for (const auto& c : cases) {
    // Adds the version to any failure in this round, including one raised inside build_file_at.
    SCOPED_TRACE("version " + std::to_string(c.version));
    // A new directory for each case, so that no file from the previous round is migrated further.
    TempDir dir;
    const auto path = dir.path() / "index.db";
    build_file_at(path, c.version);
    RawConnection connection(path);
    const SchemaDescription actual = describe_schema(connection.get());
    // Walks the described tables alone. Other tables the file has at that version are not
    // compared, so a case can list just those that matter to it.
    for (const auto& [name, lines] : db_test::parse_description(c.shapes)) {
      const auto found = actual.find(name);
      // ASSERT, because the next line dereferences found. A missing table therefore ends the whole
      // test, and the cases after it are not run.
      ASSERT_NE(found, actual.end()) << name;
      EXPECT_EQ(found->second, lines) << "in " << name;
    }
  }
}

// Everything sqlite_master holds, plus the version rows with their times.
std::vector<std::string> file_snapshot(const db::Database& database) {
  return database.with_connection([](sqlite3* c) {
    // Includes the stored sql text, so even a table recreated with the same columns but different
    // wording shows up as a change. Ordering by name keeps two snapshots comparable.
    auto snapshot = rows(c, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    // applied_at is what reveals a version row that was deleted and written again; the version
    // number alone would look the same.
    const auto versions = rows(c, "SELECT version, applied_at FROM schema_version ORDER BY version");
    snapshot.insert(snapshot.end(), versions.begin(), versions.end());
    return snapshot;
  });
}

TEST(DbSchema, FileAtTheLatestVersionIsReopenedUnchanged) {
  TempDir dir;
  const auto path = dir.path() / "index.db";
  std::vector<std::string> before;
  {
    // Lives in an inner scope, so the file is closed before it is opened for the second time.
    auto first = db::Database::open(path);
    ASSERT_TRUE(first.has_value()) << first.error();
    before = file_snapshot(*first);
  }
  // Starts after the first open, which applied all versions. From here on no "applying" event is
  // expected.
  EventRecorder events;
  auto again = db::Database::open(path);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(file_snapshot(*again), before);
  EXPECT_TRUE(events.versions_of(kApplying).empty());
}

// A file whose tables exist but whose version table is empty (built by other
// means): versions that meet their own objects are recorded without running,
// the rest run, and the file ends in the final schema with a row for every version.
TEST(DbSchema, TablesPresentWithEmptyVersionTableAreRecordedAsApplied) {
  TempDir dir;
  const auto path = dir.path() / "index.db";
  {
    auto first = db::Database::open(path);
    ASSERT_TRUE(first.has_value()) << first.error();
    // Adjacent literals form one batch. The memory row goes in while everything is in place; then
    // the version rows are deleted but schema_version itself stays, so the next open finds a full
    // set of tables and no record of them.
    ASSERT_EQ(db_test::execute(*first,
                               "INSERT INTO memories (id, project_id, type, title, content) "
                               "VALUES ('m1', '/p', 'bug', 'oauth crash', 'loops');"
                               "DELETE FROM schema_version;"),
              "");
  }
  EventRecorder events;
  auto database = db::Database::open(path);
  ASSERT_TRUE(database.has_value()) << database.error();
  expect_schema(describe_schema(*database), final_schema());
  // The versions that ran again and those that were recorded without running both end with a row.
  // Versions 15 and 16 belong to the first group, as version 6 has removed their columns by then.
  // Their repeats 33 and 34 then meet the columns just added and fall into the second.
  EXPECT_THAT(recorded_versions(*database), ElementsAreArray(version_range(1, latest_version())));
  // Plain CREATEs and column additions meet their objects; IF NOT EXISTS
  // batches, data updates and rebuilds run again (the terminals rebuild of
  // version 6 drops the columns of versions 7 to 25, which then run again).
  EXPECT_THAT(events.versions_of(kTreatedAsApplied),
              ElementsAre("1", "2", "3", "4", "5", "10", "11", "19", "20", "21", "22", "23", "24", "26", "27", "28",
                          "29", "30", "33", "34", "38", "39", "43", "46", "49"));
  // The row was written before the second pass, so finding it through the join shows that neither
  // memories nor its index lost content and that their rowids still agree.
  EXPECT_EQ(value(*database,
                  "SELECT m.id FROM memories m JOIN memories_fts f ON m.rowid = f.rowid "
                  "WHERE memories_fts MATCH 'oauth'"),
            "m1");
}

// Table 1 of the file format, statement by statement: which CREATEs are plain
// (fail on an existing object) and which say IF NOT EXISTS is what makes a
// file shared with the desktop application upgrade the same way in both.
//   T/t CREATE TABLE plain / IF NOT EXISTS   X/x CREATE [UNIQUE] INDEX plain / IF NOT EXISTS
//   V CREATE VIRTUAL TABLE   G CREATE TRIGGER   A ALTER ... ADD COLUMN   R ALTER ... RENAME
//   D/d DROP TABLE plain / IF EXISTS   I INSERT   U UPDATE
char statement_kind(const std::string& statement) {
  // The prefixes below are in capitals with single spaces, so the statement is normalised before
  // it is compared.
  const std::string text = db_test::upper(db_test::canonical(statement));
  // rfind with position 0 can match at the very start and nowhere else, which makes it a prefix
  // test.
  auto starts = [&](const char* prefix) { return text.rfind(prefix, 0) == 0; };
  // Looked up once for the CREATE branches. DROP TABLE has its own wording, IF EXISTS, and is
  // tested separately.
  const bool if_not_exists = text.find("IF NOT EXISTS") != std::string::npos;
  if (starts("CREATE TABLE")) return if_not_exists ? 't' : 'T';
  if (starts("CREATE INDEX") || starts("CREATE UNIQUE INDEX")) return if_not_exists ? 'x' : 'X';
  // The lowercase forms of this and the trigger branch appear in no expected string, so adding IF
  // NOT EXISTS to one of those statements fails the comparison.
  if (starts("CREATE VIRTUAL TABLE")) return if_not_exists ? 'v' : 'V';
  if (starts("CREATE TRIGGER")) return if_not_exists ? 'g' : 'G';
  // Any ALTER TABLE without ADD is reported as R, so a new kind of ALTER would need a letter of
  // its own here.
  if (starts("ALTER TABLE")) return text.find(" ADD ") != std::string::npos ? 'A' : 'R';
  if (starts("DROP TABLE")) return text.find("IF EXISTS") != std::string::npos ? 'd' : 'D';
  if (starts("INSERT")) return 'I';
  if (starts("UPDATE")) return 'U';
  // No expected string contains '?', so a statement of an unknown kind fails the test instead of
  // going unnoticed.
  return '?';
}

// Splits a batch into statements and gives one letter for each, in the order they run.
std::string statement_kinds(std::string_view batch) {
  std::string kinds;
  std::string statement;
  for (char c : batch) {
    statement += c;
    // A semicolon alone does not end a statement: trigger bodies contain their own.
    // sqlite3_complete stays 0 until the closing END; of a CREATE TRIGGER, so a whole trigger
    // yields a single G.
    if (c == ';' && sqlite3_complete(statement.c_str()) != 0) {
      // Drops the line breaks left over from the previous statement. The search always finds
      // something, because the text holds at least the semicolon.
      kinds += statement_kind(statement.substr(statement.find_first_not_of(" \n\t")));
      statement.clear();
    }
  }
  if (statement.find_first_not_of(" \n\t") != std::string::npos) kinds += '!';  // unterminated tail
  return kinds;
}

TEST(DbSchema, EachVersionRunsTheStatementsOfTheFileFormat) {
  // Entry 0 is version 1. Version 6, "TIDRXX", shows the pattern of a rebuild: create the new
  // table, copy the rows, drop the old one, rename, then create the indexes again, since dropping
  // a table drops its indexes too. Version 30, "VIGGG", fills its full-text index with an INSERT
  // because the rows may already exist; version 21, "TXXXVGGG", creates table and index together
  // and needs none.
  const std::vector<std::string> expected = {
      "TXXXT", "TX",        "TAXAX",   "AAX",       "AAA", "TIDRXX",   "AAX",  "AX",     "A",    "T",        "TX",
      "A",     "A",         "A",       "A",         "A",   "U",        "U",    "TX",     "AA",   "TXXXVGGG", "TXXXT",
      "TXXX",  "A",         "AX",      "TX",        "AAX", "TXXXXTXX", "TXXX", "VIGGG",  "ttxx", "t",        "A",
      "A",     "TIDRXXXXX", "TIDRXXX", "TIDRXXXXX", "TX",  "TX",       "txx",  "tx",     "txx",  "AAAAAAAA", "tx",
      "txx",   "A",         "tx",      "dTIDRx",    "A",   "tx",       "tx",   "dTIDRxx"};
  const auto list = db::schema::migrations();
  // Has to be an ASSERT: the loop indexes both lists with the same number, and the last two checks
  // read entries 32 and 33.
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t index = 0; index < list.size(); ++index) {
    EXPECT_EQ(statement_kinds(list[index]), expected[index]) << "version " << index + 1;
  }
  // Versions 33 and 34 repeat 15 and 16 word for word.
  EXPECT_EQ(list[32], list[14]);
  // Index 33 is version 34 and index 15 is version 16. This repetition is why the upgrade tests
  // expect "33" and "34" to be treated as applied.
  EXPECT_EQ(list[33], list[15]);
}

}  // namespace
