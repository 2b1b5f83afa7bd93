// The migration list of the shared database file, one SQL batch per version.
//
// The desktop application applies this same list to the same file. Every
// CREATE is plain (fails when the object exists) unless it says IF NOT EXISTS,
// and that choice is part of the file format: a plain CREATE that meets an
// existing object is how a version already applied by other means is
// recognised. Never edit an entry; append new versions at the end.
#include <array>
#include <span>
#include <string_view>

#include "db/schema.h"

namespace db::schema {
namespace {

// Versions 33 and 34 repeat these two statements on purpose; on files that
// already have the columns they fail with "duplicate column name" and are
// recorded as applied.
constexpr std::string_view kAddCoverMode = R"sql(
ALTER TABLE terminals ADD COLUMN cover_mode TEXT;
)sql";

// Nullable and without a default, so rows that exist when the column arrives simply read NULL.
// SQLite's ADD COLUMN has no IF NOT EXISTS form, which is why repeating the statement ends in an
// error rather than a no-op: on a new file version 16 adds the column and version 34 then finds it
// there. The batch holds this one statement, so a duplicate-column failure leaves no other change
// of that version undone. It stays apart from the cover_mode batch because a file may have one
// column and lack the other, and each version then settles its own column.
constexpr std::string_view kAddCoverImageDataUrl = R"sql(
ALTER TABLE terminals ADD COLUMN cover_image_data_url TEXT;
)sql";

// Position alone sets the version, the numbers in the comments being labels: kMigrations[34] is
// version 35. std::to_array takes the length from the initializer, so an appended batch needs no
// count changed. SQLite cannot alter a UNIQUE, CHECK or primary key in place, so versions 6, 35,
// 36, 37, 48 and 52 build a "_new" table, copy the rows, drop the old table and rename. Their
// indexes come last because dropping a table drops its indexes, and until then the names are
// taken. Version 6 copies without naming target columns, so its SELECT must match the new table's
// column order.
constexpr auto kMigrations = std::to_array<std::string_view>({
    // 1
    R"sql(
CREATE TABLE files (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    local_path TEXT UNIQUE,
    drive_file_id TEXT UNIQUE,
    name TEXT NOT NULL,
    mime_type TEXT,
    local_hash TEXT,
    local_size INTEGER,
    local_modified_at INTEGER,
    remote_modified_at INTEGER,
    remote_md5 TEXT,
    remote_version TEXT,
    sync_status TEXT NOT NULL CHECK (sync_status IN ('synced', 'pending_upload', 'pending_download', 'conflict', 'deleted', 'error')),
    error_message TEXT,
    last_synced_at INTEGER,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
);
CREATE INDEX idx_files_sync_status ON files(sync_status);
CREATE INDEX idx_files_drive_id ON files(drive_file_id);
CREATE INDEX idx_files_local_path ON files(local_path);
CREATE TABLE sync_state (
    key TEXT PRIMARY KEY,
    value TEXT,
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
);
)sql",
    // 2
    R"sql(
CREATE TABLE drive_folders (
    rel_path TEXT PRIMARY KEY,
    drive_folder_id TEXT NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
);
CREATE INDEX idx_drive_folders_id ON drive_folders(drive_folder_id);
)sql",
    // 3
    R"sql(
CREATE TABLE terminals (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    color TEXT NOT NULL DEFAULT '#888',
    remote_folder_id TEXT NOT NULL UNIQUE,
    local_mount_path TEXT,
    last_active_at INTEGER,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
);
ALTER TABLE files ADD COLUMN terminal_id TEXT REFERENCES terminals(id);
CREATE INDEX idx_files_terminal_id ON files(terminal_id);
ALTER TABLE drive_folders ADD COLUMN terminal_id TEXT REFERENCES terminals(id);
CREATE INDEX idx_drive_folders_terminal_id ON drive_folders(terminal_id);
)sql",
    // 4
    R"sql(
ALTER TABLE terminals ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0;
ALTER TABLE terminals ADD COLUMN deleted_at INTEGER;
CREATE INDEX idx_terminals_deleted ON terminals(deleted);
)sql",
    // 5
    R"sql(
ALTER TABLE terminals ADD COLUMN description TEXT NOT NULL DEFAULT '';
ALTER TABLE terminals ADD COLUMN avatar_emoji TEXT;
ALTER TABLE terminals ADD COLUMN is_favorite INTEGER NOT NULL DEFAULT 0;
)sql",
    // 6: drop the UNIQUE on remote_folder_id
    R"sql(
CREATE TABLE terminals_new (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    color TEXT NOT NULL DEFAULT '#888',
    remote_folder_id TEXT NOT NULL,
    local_mount_path TEXT,
    last_active_at INTEGER,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    deleted INTEGER NOT NULL DEFAULT 0,
    deleted_at INTEGER,
    description TEXT NOT NULL DEFAULT '',
    avatar_emoji TEXT,
    is_favorite INTEGER NOT NULL DEFAULT 0
);
INSERT INTO terminals_new
SELECT id, name, color, remote_folder_id, local_mount_path, last_active_at, created_at, updated_at,
       deleted, deleted_at, description, avatar_emoji, is_favorite
FROM terminals;
DROP TABLE terminals;
ALTER TABLE terminals_new RENAME TO terminals;
CREATE INDEX idx_terminals_deleted ON terminals(deleted);
CREATE INDEX idx_terminals_remote_folder ON terminals(remote_folder_id);
)sql",
    // 7
    R"sql(
ALTER TABLE terminals ADD COLUMN kind TEXT NOT NULL DEFAULT 'folder';
ALTER TABLE terminals ADD COLUMN agent_provider TEXT;
CREATE INDEX idx_terminals_kind ON terminals(kind);
)sql",
    // 8
    R"sql(
ALTER TABLE terminals ADD COLUMN github_repo TEXT;
CREATE INDEX idx_terminals_github_repo ON terminals(github_repo) WHERE github_repo IS NOT NULL;
)sql",
    // 9
    R"sql(
ALTER TABLE terminals ADD COLUMN notification_hook_url TEXT;
)sql",
    // 10
    R"sql(
CREATE TABLE webauthn_credentials (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    credential_id BLOB NOT NULL UNIQUE,
    passkey_json TEXT NOT NULL,
    device_label TEXT NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    last_used_at INTEGER
);
)sql",
    // 11
    R"sql(
CREATE TABLE vault_secrets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    terminal_id TEXT NOT NULL,
    key TEXT NOT NULL,
    value_blob BLOB NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    UNIQUE (terminal_id, key)
);
CREATE INDEX idx_vault_terminal ON vault_secrets(terminal_id);
)sql",
    // 12
    R"sql(
ALTER TABLE terminals ADD COLUMN theme_id TEXT;
)sql",
    // 13
    R"sql(
ALTER TABLE terminals ADD COLUMN skip_ai_permissions INTEGER NOT NULL DEFAULT 1;
)sql",
    // 14
    R"sql(
ALTER TABLE terminals ADD COLUMN chat_sync_source_id TEXT;
)sql",
    // 15
    kAddCoverMode,
    // 16
    kAddCoverImageDataUrl,
    // 17
    R"sql(
UPDATE terminals SET skip_ai_permissions = 0;
)sql",
    // 18
    R"sql(
UPDATE terminals SET skip_ai_permissions = 1;
)sql",
    // 19
    R"sql(
CREATE TABLE terminal_powerups (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    terminal_id TEXT NOT NULL,
    power_up_kind TEXT NOT NULL CHECK (power_up_kind IN ('connector', 'skill')),
    power_up_slug TEXT NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    UNIQUE (terminal_id, power_up_kind, power_up_slug)
);
CREATE INDEX idx_terminal_powerups_terminal ON terminal_powerups(terminal_id);
)sql",
    // 20
    R"sql(
ALTER TABLE vault_secrets ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0;
ALTER TABLE vault_secrets ADD COLUMN deleted_at INTEGER;
)sql",
    // 21
    R"sql(
CREATE TABLE memories (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL,
    type TEXT NOT NULL,
    title TEXT NOT NULL,
    content TEXT NOT NULL,
    tags TEXT NOT NULL DEFAULT '',
    source TEXT,
    confidence REAL NOT NULL DEFAULT 1.0,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
);
CREATE INDEX idx_memories_project ON memories(project_id);
CREATE INDEX idx_memories_type ON memories(type);
CREATE INDEX idx_memories_created ON memories(created_at);
CREATE VIRTUAL TABLE memories_fts USING fts5(
    title, content, tags,
    content='memories', content_rowid='rowid'
);
CREATE TRIGGER memories_ai AFTER INSERT ON memories BEGIN
    INSERT INTO memories_fts(rowid, title, content, tags)
    VALUES (new.rowid, new.title, new.content, new.tags);
END;
CREATE TRIGGER memories_ad AFTER DELETE ON memories BEGIN
    INSERT INTO memories_fts(memories_fts, rowid, title, content, tags)
    VALUES ('delete', old.rowid, old.title, old.content, old.tags);
END;
CREATE TRIGGER memories_au AFTER UPDATE ON memories BEGIN
    INSERT INTO memories_fts(memories_fts, rowid, title, content, tags)
    VALUES ('delete', old.rowid, old.title, old.content, old.tags);
    INSERT INTO memories_fts(rowid, title, content, tags)
    VALUES (new.rowid, new.title, new.content, new.tags);
END;
)sql",
    // 22
    R"sql(
CREATE TABLE design_sessions (
    id TEXT PRIMARY KEY,
    design_id TEXT NOT NULL,
    starts_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('active', 'expired')),
    quota_consumption INTEGER NOT NULL DEFAULT 1,
    byok INTEGER NOT NULL DEFAULT 0,
    period TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX idx_design_sessions_design_id ON design_sessions(design_id);
CREATE INDEX idx_design_sessions_period ON design_sessions(period);
CREATE INDEX idx_design_sessions_expires_at ON design_sessions(expires_at);
CREATE TABLE design_quota_usage (
    period TEXT PRIMARY KEY,
    used INTEGER NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL
);
)sql",
    // 23
    R"sql(
CREATE TABLE work_runs (
    id TEXT PRIMARY KEY,
    goal TEXT NOT NULL,
    cwd TEXT NOT NULL,
    provider TEXT NOT NULL,
    origin TEXT NOT NULL,
    kind TEXT,
    status TEXT NOT NULL,
    terminal_id TEXT,
    session_id TEXT,
    plan TEXT,
    required_capabilities TEXT NOT NULL DEFAULT '[]',
    verification TEXT,
    blocked_reason TEXT,
    history TEXT NOT NULL DEFAULT '[]',
    error_message TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX idx_work_runs_status ON work_runs(status);
CREATE INDEX idx_work_runs_terminal ON work_runs(terminal_id);
CREATE INDEX idx_work_runs_created_at ON work_runs(created_at);
)sql",
    // 24
    R"sql(
ALTER TABLE work_runs ADD COLUMN exit_criteria TEXT NOT NULL DEFAULT '[]';
)sql",
    // 25
    R"sql(
ALTER TABLE terminals ADD COLUMN account_scope TEXT;
CREATE INDEX idx_terminals_account_scope ON terminals(account_scope);
)sql",
    // 26
    R"sql(
CREATE TABLE synced_notes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    terminal_id TEXT NOT NULL,
    key TEXT NOT NULL,
    value_blob BLOB NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    deleted INTEGER NOT NULL DEFAULT 0,
    deleted_at INTEGER,
    UNIQUE (terminal_id, key)
);
CREATE INDEX idx_synced_notes_terminal ON synced_notes(terminal_id);
)sql",
    // 27
    R"sql(
ALTER TABLE memories ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0;
ALTER TABLE memories ADD COLUMN deleted_at INTEGER;
CREATE INDEX idx_memories_deleted ON memories(deleted);
)sql",
    // 28
    R"sql(
CREATE TABLE automations (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    goal TEXT NOT NULL,
    catalog_id TEXT,
    category_id TEXT,
    cadence TEXT NOT NULL,
    time_of_day TEXT,
    days_of_week TEXT NOT NULL DEFAULT '[]',
    provider TEXT,
    cwd TEXT,
    terminal_id TEXT,
    status TEXT NOT NULL DEFAULT 'ACTIVE',
    paused INTEGER NOT NULL DEFAULT 0,
    next_run_at INTEGER,
    last_run_at INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX idx_automations_status ON automations(status);
CREATE INDEX idx_automations_catalog_id ON automations(catalog_id);
CREATE INDEX idx_automations_next_run_at ON automations(next_run_at);
CREATE INDEX idx_automations_terminal_id ON automations(terminal_id);
CREATE TABLE automation_runs (
    id TEXT PRIMARY KEY,
    automation_id TEXT NOT NULL,
    work_run_id TEXT,
    session_id TEXT,
    cwd TEXT,
    status TEXT NOT NULL,
    summary TEXT,
    started_at INTEGER NOT NULL,
    finished_at INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY (automation_id) REFERENCES automations(id) ON DELETE CASCADE
);
CREATE INDEX idx_automation_runs_automation ON automation_runs(automation_id, started_at DESC);
CREATE INDEX idx_automation_runs_work_run ON automation_runs(work_run_id);
)sql",
    // 29
    R"sql(
CREATE TABLE conversation_events (
    id TEXT PRIMARY KEY,
    terminal_id TEXT NOT NULL,
    provider TEXT NOT NULL,
    source TEXT NOT NULL,
    source_ref TEXT,
    role TEXT NOT NULL,
    text TEXT NOT NULL,
    timestamp_ms INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'completed',
    dedupe_key TEXT NOT NULL UNIQUE,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX idx_conversation_events_terminal_time ON conversation_events(terminal_id, timestamp_ms, created_at);
CREATE INDEX idx_conversation_events_provider ON conversation_events(provider);
CREATE INDEX idx_conversation_events_source_ref ON conversation_events(source_ref) WHERE source_ref IS NOT NULL;
)sql",
    // 30: the conversation index, filled from the rows already present
    R"sql(
CREATE VIRTUAL TABLE conversation_events_fts USING fts5(
    text, role, provider, source,
    content='conversation_events', content_rowid='rowid'
);
INSERT INTO conversation_events_fts(rowid, text, role, provider, source)
SELECT rowid, text, role, provider, source FROM conversation_events;
CREATE TRIGGER conversation_events_ai AFTER INSERT ON conversation_events BEGIN
    INSERT INTO conversation_events_fts(rowid, text, role, provider, source)
    VALUES (new.rowid, new.text, new.role, new.provider, new.source);
END;
CREATE TRIGGER conversation_events_ad AFTER DELETE ON conversation_events BEGIN
    INSERT INTO conversation_events_fts(conversation_events_fts, rowid, text, role, provider, source)
    VALUES ('delete', old.rowid, old.text, old.role, old.provider, old.source);
END;
CREATE TRIGGER conversation_events_au AFTER UPDATE ON conversation_events BEGIN
    INSERT INTO conversation_events_fts(conversation_events_fts, rowid, text, role, provider, source)
    VALUES ('delete', old.rowid, old.text, old.role, old.provider, old.source);
    INSERT INTO conversation_events_fts(rowid, text, role, provider, source)
    VALUES (new.rowid, new.text, new.role, new.provider, new.source);
END;
)sql",
    // 31
    R"sql(
CREATE TABLE IF NOT EXISTS credit_accounts (
    id TEXT PRIMARY KEY,
    balance_micros INTEGER NOT NULL DEFAULT 0,
    currency TEXT NOT NULL DEFAULT 'USD',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS credit_ledger (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES credit_accounts(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('top_up', 'debit', 'refund', 'adjustment')),
    provider TEXT,
    action TEXT,
    quality TEXT,
    units INTEGER NOT NULL DEFAULT 1,
    amount_micros INTEGER NOT NULL,
    balance_after_micros INTEGER NOT NULL,
    external_ref TEXT,
    idempotency_key TEXT,
    metadata_json TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_credit_ledger_account_time ON credit_ledger(account_id, created_at);
CREATE UNIQUE INDEX IF NOT EXISTS idx_credit_ledger_idempotency
    ON credit_ledger(account_id, idempotency_key) WHERE idempotency_key IS NOT NULL;
)sql",
    // 32
    R"sql(
CREATE TABLE IF NOT EXISTS content_profiles (
    kind TEXT PRIMARY KEY,
    content TEXT NOT NULL,
    enabled INTEGER NOT NULL DEFAULT 1,
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
);
)sql",
    // 33
    kAddCoverMode,
    // 34
    kAddCoverImageDataUrl,
    // 35: local_path unique per terminal instead of globally
    R"sql(
CREATE TABLE files_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    local_path TEXT,
    drive_file_id TEXT UNIQUE,
    name TEXT NOT NULL,
    mime_type TEXT,
    local_hash TEXT,
    local_size INTEGER,
    local_modified_at INTEGER,
    remote_modified_at INTEGER,
    remote_md5 TEXT,
    remote_version TEXT,
    sync_status TEXT NOT NULL CHECK (sync_status IN ('synced', 'pending_upload', 'pending_download', 'conflict', 'deleted', 'error')),
    error_message TEXT,
    last_synced_at INTEGER,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    terminal_id TEXT REFERENCES terminals(id)
);
INSERT INTO files_new (id, local_path, drive_file_id, name, mime_type, local_hash, local_size,
                       local_modified_at, remote_modified_at, remote_md5, remote_version, sync_status,
                       error_message, last_synced_at, created_at, updated_at, terminal_id)
SELECT id, local_path, drive_file_id, name, mime_type, local_hash, local_size,
       local_modified_at, remote_modified_at, remote_md5, remote_version, sync_status,
       error_message, last_synced_at, created_at, updated_at, terminal_id
FROM files;
DROP TABLE files;
ALTER TABLE files_new RENAME TO files;
CREATE INDEX idx_files_sync_status ON files(sync_status);
CREATE INDEX idx_files_drive_id ON files(drive_file_id);
CREATE INDEX idx_files_local_path ON files(local_path);
CREATE INDEX idx_files_terminal_id ON files(terminal_id);
CREATE UNIQUE INDEX ux_files_terminal_local_path ON files(terminal_id, local_path);
)sql",
    // 36: surrogate key, rel_path unique per terminal
    R"sql(
CREATE TABLE drive_folders_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    rel_path TEXT NOT NULL,
    drive_folder_id TEXT NOT NULL,
    terminal_id TEXT REFERENCES terminals(id),
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
);
INSERT INTO drive_folders_new (rel_path, drive_folder_id, terminal_id, created_at)
SELECT rel_path, drive_folder_id, terminal_id, created_at FROM drive_folders;
DROP TABLE drive_folders;
ALTER TABLE drive_folders_new RENAME TO drive_folders;
CREATE INDEX idx_drive_folders_id ON drive_folders(drive_folder_id);
CREATE INDEX idx_drive_folders_terminal_id ON drive_folders(terminal_id);
CREATE UNIQUE INDEX ux_drive_folders_terminal_rel_path ON drive_folders(terminal_id, rel_path);
)sql",
    // 37: drive_file_id no longer unique
    R"sql(
CREATE TABLE files_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    local_path TEXT,
    drive_file_id TEXT,
    name TEXT NOT NULL,
    mime_type TEXT,
    local_hash TEXT,
    local_size INTEGER,
    local_modified_at INTEGER,
    remote_modified_at INTEGER,
    remote_md5 TEXT,
    remote_version TEXT,
    sync_status TEXT NOT NULL CHECK (sync_status IN ('synced', 'pending_upload', 'pending_download', 'conflict', 'deleted', 'error')),
    error_message TEXT,
    last_synced_at INTEGER,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    terminal_id TEXT REFERENCES terminals(id)
);
INSERT INTO files_new (id, local_path, drive_file_id, name, mime_type, local_hash, local_size,
                       local_modified_at, remote_modified_at, remote_md5, remote_version, sync_status,
                       error_message, last_synced_at, created_at, updated_at, terminal_id)
SELECT id, local_path, drive_file_id, name, mime_type, local_hash, local_size,
       local_modified_at, remote_modified_at, remote_md5, remote_version, sync_status,
       error_message, last_synced_at, created_at, updated_at, terminal_id
FROM files;
DROP TABLE files;
ALTER TABLE files_new RENAME TO files;
CREATE INDEX idx_files_sync_status ON files(sync_status);
CREATE INDEX idx_files_drive_id ON files(drive_file_id);
CREATE INDEX idx_files_local_path ON files(local_path);
CREATE INDEX idx_files_terminal_id ON files(terminal_id);
CREATE UNIQUE INDEX ux_files_terminal_local_path ON files(terminal_id, local_path);
)sql",
    // 38
    R"sql(
CREATE TABLE ai_fallback_shadow_decisions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    idempotency_key TEXT NOT NULL UNIQUE,
    card_id TEXT NOT NULL,
    flow TEXT NOT NULL CHECK (flow IN ('terminal_create', 'provider_switch', 'chat_start')),
    attempt_id TEXT NOT NULL,
    observed_provider TEXT NOT NULL,
    router_selected_lane_json TEXT NOT NULL,
    router_reason TEXT NOT NULL,
    router_trace_json TEXT NOT NULL,
    recorded_at_ms INTEGER NOT NULL
);
CREATE INDEX idx_ai_fallback_shadow_card_time ON ai_fallback_shadow_decisions(card_id, recorded_at_ms);
)sql",
    // 39
    R"sql(
CREATE TABLE ai_fallback_relay_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    idempotency_key TEXT NOT NULL UNIQUE,
    relay_used INTEGER NOT NULL CHECK (relay_used IN (0, 1)),
    from_provider TEXT NOT NULL,
    to_provider TEXT NOT NULL,
    reason TEXT NOT NULL CHECK (reason IN ('manual_switch', 'provider_death')),
    relay_size_chars INTEGER NOT NULL CHECK (relay_size_chars >= 0),
    relay_generation_ms INTEGER NOT NULL CHECK (relay_generation_ms >= 0),
    card_id TEXT NOT NULL,
    recorded_at_ms INTEGER NOT NULL
);
CREATE INDEX idx_ai_fallback_relay_card_time ON ai_fallback_relay_events(card_id, recorded_at_ms);
)sql",
    // 40
    R"sql(
CREATE TABLE IF NOT EXISTS context_sources (
    id TEXT PRIMARY KEY,
    terminal_id TEXT NOT NULL REFERENCES terminals(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('conversation', 'folder', 'file', 'web', 'integration', 'media', 'memory', 'generated')),
    title TEXT NOT NULL,
    uri TEXT NOT NULL,
    origin TEXT NOT NULL,
    inclusion_state TEXT NOT NULL CHECK (inclusion_state IN ('complete', 'partial', 'name_only', 'search_only', 'not_used')),
    inclusion_reason TEXT NOT NULL DEFAULT '',
    token_estimate INTEGER,
    byte_size INTEGER,
    item_count INTEGER,
    freshness_state TEXT NOT NULL CHECK (freshness_state IN ('fresh', 'stale', 'error', 'permission_needed', 'unknown')),
    last_indexed_at INTEGER,
    metadata_json TEXT,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
);
CREATE INDEX IF NOT EXISTS idx_context_sources_terminal_kind ON context_sources(terminal_id, kind);
CREATE INDEX IF NOT EXISTS idx_context_sources_terminal_state ON context_sources(terminal_id, inclusion_state);
)sql",
    // 41
    R"sql(
CREATE TABLE IF NOT EXISTS board_items (
    id TEXT PRIMARY KEY,
    terminal_id TEXT NOT NULL REFERENCES terminals(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('rule', 'note')),
    text TEXT NOT NULL,
    number INTEGER,
    expires_at INTEGER,
    deleted_at INTEGER,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
);
CREATE INDEX IF NOT EXISTS idx_board_items_terminal_kind ON board_items(terminal_id, kind, deleted_at);
)sql",
    // 42
    R"sql(
CREATE TABLE IF NOT EXISTS context_pack_turns (
    id TEXT PRIMARY KEY,
    terminal_id TEXT NOT NULL,
    session_id TEXT NOT NULL,
    logical_turn_id TEXT NOT NULL,
    attempt_id TEXT NOT NULL,
    provider TEXT NOT NULL,
    connection_mode TEXT NOT NULL,
    transport TEXT NOT NULL,
    context_version TEXT NOT NULL,
    schema_version INTEGER NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('minimum', 'partial', 'ready')),
    conversation_count INTEGER NOT NULL CHECK (conversation_count >= 0),
    source_count INTEGER NOT NULL CHECK (source_count >= 0),
    token_estimate INTEGER NOT NULL CHECK (token_estimate >= 0),
    token_budget INTEGER NOT NULL CHECK (token_budget >= 0),
    minimum_exceeds_budget INTEGER NOT NULL CHECK (minimum_exceeds_budget IN (0, 1)),
    omitted_conversation_count INTEGER NOT NULL CHECK (omitted_conversation_count >= 0),
    omitted_source_count INTEGER NOT NULL CHECK (omitted_source_count >= 0),
    has_transition INTEGER NOT NULL CHECK (has_transition IN (0, 1)),
    status TEXT NOT NULL CHECK (status IN ('delivered', 'failed')),
    recorded_at_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_context_pack_turns_terminal_time ON context_pack_turns(terminal_id, recorded_at_ms);
CREATE INDEX IF NOT EXISTS idx_context_pack_turns_turn ON context_pack_turns(terminal_id, logical_turn_id);
)sql",
    // 43
    R"sql(
ALTER TABLE context_pack_turns ADD COLUMN inventory_total_count INTEGER NOT NULL DEFAULT 0 CHECK (inventory_total_count >= 0);
ALTER TABLE context_pack_turns ADD COLUMN inventory_complete_count INTEGER NOT NULL DEFAULT 0 CHECK (inventory_complete_count >= 0);
ALTER TABLE context_pack_turns ADD COLUMN inventory_partial_count INTEGER NOT NULL DEFAULT 0 CHECK (inventory_partial_count >= 0);
ALTER TABLE context_pack_turns ADD COLUMN inventory_connected_count INTEGER NOT NULL DEFAULT 0 CHECK (inventory_connected_count >= 0);
ALTER TABLE context_pack_turns ADD COLUMN inventory_name_only_count INTEGER NOT NULL DEFAULT 0 CHECK (inventory_name_only_count >= 0);
ALTER TABLE context_pack_turns ADD COLUMN inventory_search_only_count INTEGER NOT NULL DEFAULT 0 CHECK (inventory_search_only_count >= 0);
ALTER TABLE context_pack_turns ADD COLUMN inventory_cite_only_count INTEGER NOT NULL DEFAULT 0 CHECK (inventory_cite_only_count >= 0);
ALTER TABLE context_pack_turns ADD COLUMN inventory_problem_count INTEGER NOT NULL DEFAULT 0 CHECK (inventory_problem_count >= 0);
)sql",
    // 44
    R"sql(
CREATE TABLE IF NOT EXISTS agent_secret_policies (
    terminal_id TEXT NOT NULL,
    key TEXT NOT NULL,
    origin TEXT NOT NULL,
    auth_mode TEXT NOT NULL CHECK (auth_mode IN ('bearer', 'header', 'query')),
    auth_name TEXT,
    allow_write INTEGER NOT NULL DEFAULT 0 CHECK (allow_write IN (0, 1)),
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    PRIMARY KEY (terminal_id, key)
);
CREATE INDEX IF NOT EXISTS idx_agent_secret_policies_terminal ON agent_secret_policies(terminal_id);
)sql",
    // 45
    R"sql(
CREATE TABLE IF NOT EXISTS context_source_entries (
    id TEXT PRIMARY KEY,
    terminal_id TEXT NOT NULL REFERENCES terminals(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('web', 'pasted', 'books', 'generated')),
    title TEXT NOT NULL,
    uri TEXT NOT NULL,
    origin TEXT NOT NULL,
    content_text TEXT,
    inclusion_state TEXT NOT NULL CHECK (inclusion_state IN ('complete', 'partial', 'connected', 'name_only', 'search_only', 'cite_only', 'not_used')),
    inclusion_reason TEXT NOT NULL DEFAULT '',
    token_estimate INTEGER,
    byte_size INTEGER,
    item_count INTEGER,
    freshness_state TEXT NOT NULL CHECK (freshness_state IN ('fresh', 'stale', 'error', 'permission_needed', 'unknown')),
    metadata_json TEXT,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
);
CREATE INDEX IF NOT EXISTS idx_context_source_entries_terminal_kind ON context_source_entries(terminal_id, kind);
CREATE INDEX IF NOT EXISTS idx_context_source_entries_terminal_state ON context_source_entries(terminal_id, inclusion_state);
)sql",
    // 46
    R"sql(
ALTER TABLE agent_secret_policies ADD COLUMN allow_send_value INTEGER NOT NULL DEFAULT 0 CHECK (allow_send_value IN (0, 1));
)sql",
    // 47
    R"sql(
CREATE TABLE IF NOT EXISTS context_source_pauses (
    terminal_id TEXT NOT NULL REFERENCES terminals(id) ON DELETE CASCADE,
    source_id TEXT NOT NULL,
    paused INTEGER NOT NULL DEFAULT 1 CHECK (paused IN (0, 1)),
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    PRIMARY KEY (terminal_id, source_id)
);
CREATE INDEX IF NOT EXISTS idx_context_source_pauses_terminal ON context_source_pauses(terminal_id, paused);
)sql",
    // 48: power-ups may also be plugins
    R"sql(
DROP TABLE IF EXISTS terminal_powerups_new;
CREATE TABLE terminal_powerups_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    terminal_id TEXT NOT NULL,
    power_up_kind TEXT NOT NULL CHECK (power_up_kind IN ('connector', 'skill', 'plugin')),
    power_up_slug TEXT NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    UNIQUE (terminal_id, power_up_kind, power_up_slug)
);
INSERT INTO terminal_powerups_new (id, terminal_id, power_up_kind, power_up_slug, created_at)
SELECT id, terminal_id, power_up_kind, power_up_slug, created_at FROM terminal_powerups;
DROP TABLE terminal_powerups;
ALTER TABLE terminal_powerups_new RENAME TO terminal_powerups;
CREATE INDEX IF NOT EXISTS idx_terminal_powerups_terminal ON terminal_powerups(terminal_id);
)sql",
    // 49
    R"sql(
ALTER TABLE context_pack_turns ADD COLUMN inventory_saved_not_used_count INTEGER NOT NULL DEFAULT 0 CHECK (inventory_saved_not_used_count >= 0);
)sql",
    // 50
    R"sql(
CREATE TABLE IF NOT EXISTS context_source_tombstones (
    terminal_id TEXT NOT NULL REFERENCES terminals(id) ON DELETE CASCADE,
    source_id TEXT NOT NULL,
    deleted_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    PRIMARY KEY (terminal_id, source_id)
);
CREATE INDEX IF NOT EXISTS idx_context_source_tombstones_terminal ON context_source_tombstones(terminal_id);
)sql",
    // 51
    R"sql(
CREATE TABLE IF NOT EXISTS image_generations_feedback (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    workspace_path TEXT NOT NULL,
    provider_id TEXT NOT NULL,
    action TEXT NOT NULL CHECK (action IN ('generated', 'regenerated', 'provider_switched')),
    has_byok INTEGER NOT NULL CHECK (has_byok IN (0, 1)),
    billed INTEGER NOT NULL CHECK (billed IN (0, 1)),
    prompt_length INTEGER NOT NULL DEFAULT 0,
    previous_provider_id TEXT
);
CREATE INDEX IF NOT EXISTS idx_image_generations_feedback_created_at ON image_generations_feedback(created_at);
)sql",
    // 52: context entries may also be documents
    R"sql(
DROP TABLE IF EXISTS context_source_entries_new;
CREATE TABLE context_source_entries_new (
    id TEXT PRIMARY KEY,
    terminal_id TEXT NOT NULL REFERENCES terminals(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('web', 'pasted', 'books', 'generated', 'documents')),
    title TEXT NOT NULL,
    uri TEXT NOT NULL,
    origin TEXT NOT NULL,
    content_text TEXT,
    inclusion_state TEXT NOT NULL CHECK (inclusion_state IN ('complete', 'partial', 'connected', 'name_only', 'search_only', 'cite_only', 'not_used')),
    inclusion_reason TEXT NOT NULL DEFAULT '',
    token_estimate INTEGER,
    byte_size INTEGER,
    item_count INTEGER,
    freshness_state TEXT NOT NULL CHECK (freshness_state IN ('fresh', 'stale', 'error', 'permission_needed', 'unknown')),
    metadata_json TEXT,
    created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000),
    updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000)
);
INSERT INTO context_source_entries_new (id, terminal_id, kind, title, uri, origin, content_text,
                                        inclusion_state, inclusion_reason, token_estimate, byte_size,
                                        item_count, freshness_state, metadata_json, created_at, updated_at)
SELECT id, terminal_id, kind, title, uri, origin, content_text,
       inclusion_state, inclusion_reason, token_estimate, byte_size,
       item_count, freshness_state, metadata_json, created_at, updated_at
FROM context_source_entries;
DROP TABLE context_source_entries;
ALTER TABLE context_source_entries_new RENAME TO context_source_entries;
CREATE INDEX IF NOT EXISTS idx_context_source_entries_terminal_kind ON context_source_entries(terminal_id, kind);
CREATE INDEX IF NOT EXISTS idx_context_source_entries_terminal_state ON context_source_entries(terminal_id, inclusion_state);
)sql",
});

}  // namespace

// The array converts to a span without copying. Both it and the literals its views point to have
// static storage, so the result stays valid for the whole run and callers free nothing. Index and
// version differ by one, which makes a recorded version the index of the first batch still to
// apply: with 50 recorded, indexes 50 and 51 remain, which are versions 51 and 52. With 52
// recorded, nothing remains. A larger recorded number would lie past the end of the span, so it
// has to be compared with the size before it is used as an offset.
std::span<const std::string_view> migrations() { return kMigrations; }

// The entry count equals the newest version because numbering starts at 1 and has no gaps: 52
// entries now give 52, and one appended batch gives 53 with no separate constant to keep in step.
// This holds only while each version keeps its slot, even one whose statement merely repeats an
// earlier one, such as 33 and 34; taking out a slot would lower this number and shift every later
// version. Since no entry is version 0, the 0 that `recorded_version()` returns on failure cannot
// be mistaken for a real version, and it compares as older than all of them.
std::size_t latest_version() { return kMigrations.size(); }

}  // namespace db::schema
