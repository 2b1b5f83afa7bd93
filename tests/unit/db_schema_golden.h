/*
 * Holds the expected end state as constants: the last version number, the schema as text, and the
 * SQL of the clock default. parse_description reads text of this form into the same map that
 * describe_schema builds from a live database, and is_now_ms uses the clock expression to decide
 * when a column's default is shown as now-ms. A change to the schema has to be matched here by
 * hand, in the version number as well as in the text.
 */
#pragma once
// The expected final schema of the shared database file, written out by hand
// table by table. Format: blocks separated by blank lines; a block starts
// with its object ("table x", "virtual table x", "trigger x") and lists, for
// a table, its columns in table order ("name TYPE [NOT NULL] [DEFAULT v]
// [PK [AUTOINCREMENT]]", now-ms standing for the whole-seconds-times-1000
// clock default) followed, in any order, by "primary key (...)",
// "unique (...)", "foreign key (c) references t(c) [on delete ...]",
// "check <expr>", "[unique] index name (cols) [WHERE expr]".

#include <cstddef>

namespace db_test {

// The version a fresh file records last, with the schema below.
inline constexpr std::size_t kFinalSchemaVersion = 52;

// Headers start in the first column and their lines are indented; a blank line ends a block.
// Spacing is evened out, but letter case counts. Columns follow the live table, so one added later
// comes last, like terminal_id in files. A check is written without the outer brackets of CHECK
// (...), a unique constraint without a name, a default as SQL with its quotes. A key of one column
// is marked PK on that column, a longer one has its own line, as in agent_secret_policies.
// SQLite's helper tables for the fts5 tables must not be listed, because describe_schema skips
// them.
inline constexpr const char* kFinalSchema = R"schema(
table schema_version
  version INTEGER PK
  applied_at INTEGER NOT NULL DEFAULT now-ms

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
  index idx_files_sync_status (sync_status)
  index idx_files_drive_id (drive_file_id)
  index idx_files_local_path (local_path)
  index idx_files_terminal_id (terminal_id)
  unique index ux_files_terminal_local_path (terminal_id, local_path)

table sync_state
  key TEXT PK
  value TEXT
  updated_at INTEGER NOT NULL DEFAULT now-ms

table drive_folders
  id INTEGER PK AUTOINCREMENT
  rel_path TEXT NOT NULL
  drive_folder_id TEXT NOT NULL
  terminal_id TEXT
  created_at INTEGER NOT NULL DEFAULT now-ms
  foreign key (terminal_id) references terminals(id)
  index idx_drive_folders_id (drive_folder_id)
  index idx_drive_folders_terminal_id (terminal_id)
  unique index ux_drive_folders_terminal_rel_path (terminal_id, rel_path)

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
  kind TEXT NOT NULL DEFAULT 'folder'
  agent_provider TEXT
  github_repo TEXT
  notification_hook_url TEXT
  theme_id TEXT
  skip_ai_permissions INTEGER NOT NULL DEFAULT 1
  chat_sync_source_id TEXT
  cover_mode TEXT
  cover_image_data_url TEXT
  account_scope TEXT
  index idx_terminals_deleted (deleted)
  index idx_terminals_remote_folder (remote_folder_id)
  index idx_terminals_kind (kind)
  index idx_terminals_github_repo (github_repo) WHERE github_repo IS NOT NULL
  index idx_terminals_account_scope (account_scope)

table webauthn_credentials
  id INTEGER PK AUTOINCREMENT
  credential_id BLOB NOT NULL
  passkey_json TEXT NOT NULL
  device_label TEXT NOT NULL
  created_at INTEGER NOT NULL DEFAULT now-ms
  last_used_at INTEGER
  unique (credential_id)

table vault_secrets
  id INTEGER PK AUTOINCREMENT
  terminal_id TEXT NOT NULL
  key TEXT NOT NULL
  value_blob BLOB NOT NULL
  created_at INTEGER NOT NULL DEFAULT now-ms
  updated_at INTEGER NOT NULL DEFAULT now-ms
  deleted INTEGER NOT NULL DEFAULT 0
  deleted_at INTEGER
  unique (terminal_id, key)
  index idx_vault_terminal (terminal_id)

table terminal_powerups
  id INTEGER PK AUTOINCREMENT
  terminal_id TEXT NOT NULL
  power_up_kind TEXT NOT NULL
  power_up_slug TEXT NOT NULL
  created_at INTEGER NOT NULL DEFAULT now-ms
  check power_up_kind IN ('connector', 'skill', 'plugin')
  unique (terminal_id, power_up_kind, power_up_slug)
  index idx_terminal_powerups_terminal (terminal_id)

table memories
  id TEXT PK
  project_id TEXT NOT NULL
  type TEXT NOT NULL
  title TEXT NOT NULL
  content TEXT NOT NULL
  tags TEXT NOT NULL DEFAULT ''
  source TEXT
  confidence REAL NOT NULL DEFAULT 1.0
  created_at INTEGER NOT NULL DEFAULT now-ms
  updated_at INTEGER NOT NULL DEFAULT now-ms
  deleted INTEGER NOT NULL DEFAULT 0
  deleted_at INTEGER
  index idx_memories_project (project_id)
  index idx_memories_type (type)
  index idx_memories_created (created_at)
  index idx_memories_deleted (deleted)

virtual table memories_fts
  USING fts5(title, content, tags, content='memories', content_rowid='rowid')

trigger memories_ai
  AFTER INSERT ON memories

trigger memories_ad
  AFTER DELETE ON memories

trigger memories_au
  AFTER UPDATE ON memories

table design_sessions
  id TEXT PK
  design_id TEXT NOT NULL
  starts_at INTEGER NOT NULL
  expires_at INTEGER NOT NULL
  status TEXT NOT NULL
  quota_consumption INTEGER NOT NULL DEFAULT 1
  byok INTEGER NOT NULL DEFAULT 0
  period TEXT NOT NULL
  created_at INTEGER NOT NULL
  check status IN ('active', 'expired')
  index idx_design_sessions_design_id (design_id)
  index idx_design_sessions_period (period)
  index idx_design_sessions_expires_at (expires_at)

table design_quota_usage
  period TEXT PK
  used INTEGER NOT NULL DEFAULT 0
  updated_at INTEGER NOT NULL

table work_runs
  id TEXT PK
  goal TEXT NOT NULL
  cwd TEXT NOT NULL
  provider TEXT NOT NULL
  origin TEXT NOT NULL
  kind TEXT
  status TEXT NOT NULL
  terminal_id TEXT
  session_id TEXT
  plan TEXT
  required_capabilities TEXT NOT NULL DEFAULT '[]'
  verification TEXT
  blocked_reason TEXT
  history TEXT NOT NULL DEFAULT '[]'
  error_message TEXT
  created_at INTEGER NOT NULL
  updated_at INTEGER NOT NULL
  exit_criteria TEXT NOT NULL DEFAULT '[]'
  index idx_work_runs_status (status)
  index idx_work_runs_terminal (terminal_id)
  index idx_work_runs_created_at (created_at)

table synced_notes
  id INTEGER PK AUTOINCREMENT
  terminal_id TEXT NOT NULL
  key TEXT NOT NULL
  value_blob BLOB NOT NULL
  created_at INTEGER NOT NULL DEFAULT now-ms
  updated_at INTEGER NOT NULL DEFAULT now-ms
  deleted INTEGER NOT NULL DEFAULT 0
  deleted_at INTEGER
  unique (terminal_id, key)
  index idx_synced_notes_terminal (terminal_id)

table automations
  id TEXT PK
  title TEXT NOT NULL
  goal TEXT NOT NULL
  catalog_id TEXT
  category_id TEXT
  cadence TEXT NOT NULL
  time_of_day TEXT
  days_of_week TEXT NOT NULL DEFAULT '[]'
  provider TEXT
  cwd TEXT
  terminal_id TEXT
  status TEXT NOT NULL DEFAULT 'ACTIVE'
  paused INTEGER NOT NULL DEFAULT 0
  next_run_at INTEGER
  last_run_at INTEGER
  created_at INTEGER NOT NULL
  updated_at INTEGER NOT NULL
  index idx_automations_status (status)
  index idx_automations_catalog_id (catalog_id)
  index idx_automations_next_run_at (next_run_at)
  index idx_automations_terminal_id (terminal_id)

table automation_runs
  id TEXT PK
  automation_id TEXT NOT NULL
  work_run_id TEXT
  session_id TEXT
  cwd TEXT
  status TEXT NOT NULL
  summary TEXT
  started_at INTEGER NOT NULL
  finished_at INTEGER
  created_at INTEGER NOT NULL
  updated_at INTEGER NOT NULL
  foreign key (automation_id) references automations(id) on delete CASCADE
  index idx_automation_runs_automation (automation_id, started_at DESC)
  index idx_automation_runs_work_run (work_run_id)

table conversation_events
  id TEXT PK
  terminal_id TEXT NOT NULL
  provider TEXT NOT NULL
  source TEXT NOT NULL
  source_ref TEXT
  role TEXT NOT NULL
  text TEXT NOT NULL
  timestamp_ms INTEGER NOT NULL
  status TEXT NOT NULL DEFAULT 'completed'
  dedupe_key TEXT NOT NULL
  created_at INTEGER NOT NULL
  updated_at INTEGER NOT NULL
  unique (dedupe_key)
  index idx_conversation_events_terminal_time (terminal_id, timestamp_ms, created_at)
  index idx_conversation_events_provider (provider)
  index idx_conversation_events_source_ref (source_ref) WHERE source_ref IS NOT NULL

virtual table conversation_events_fts
  USING fts5(text, role, provider, source, content='conversation_events', content_rowid='rowid')

trigger conversation_events_ai
  AFTER INSERT ON conversation_events

trigger conversation_events_ad
  AFTER DELETE ON conversation_events

trigger conversation_events_au
  AFTER UPDATE ON conversation_events

table credit_accounts
  id TEXT PK
  balance_micros INTEGER NOT NULL DEFAULT 0
  currency TEXT NOT NULL DEFAULT 'USD'
  created_at INTEGER NOT NULL
  updated_at INTEGER NOT NULL

table credit_ledger
  id TEXT PK
  account_id TEXT NOT NULL
  kind TEXT NOT NULL
  provider TEXT
  action TEXT
  quality TEXT
  units INTEGER NOT NULL DEFAULT 1
  amount_micros INTEGER NOT NULL
  balance_after_micros INTEGER NOT NULL
  external_ref TEXT
  idempotency_key TEXT
  metadata_json TEXT
  created_at INTEGER NOT NULL
  foreign key (account_id) references credit_accounts(id) on delete CASCADE
  check kind IN ('top_up', 'debit', 'refund', 'adjustment')
  index idx_credit_ledger_account_time (account_id, created_at)
  unique index idx_credit_ledger_idempotency (account_id, idempotency_key) WHERE idempotency_key IS NOT NULL

table content_profiles
  kind TEXT PK
  content TEXT NOT NULL
  enabled INTEGER NOT NULL DEFAULT 1
  updated_at INTEGER NOT NULL DEFAULT now-ms

table ai_fallback_shadow_decisions
  id INTEGER PK AUTOINCREMENT
  idempotency_key TEXT NOT NULL
  card_id TEXT NOT NULL
  flow TEXT NOT NULL
  attempt_id TEXT NOT NULL
  observed_provider TEXT NOT NULL
  router_selected_lane_json TEXT NOT NULL
  router_reason TEXT NOT NULL
  router_trace_json TEXT NOT NULL
  recorded_at_ms INTEGER NOT NULL
  unique (idempotency_key)
  check flow IN ('terminal_create', 'provider_switch', 'chat_start')
  index idx_ai_fallback_shadow_card_time (card_id, recorded_at_ms)

table ai_fallback_relay_events
  id INTEGER PK AUTOINCREMENT
  idempotency_key TEXT NOT NULL
  relay_used INTEGER NOT NULL
  from_provider TEXT NOT NULL
  to_provider TEXT NOT NULL
  reason TEXT NOT NULL
  relay_size_chars INTEGER NOT NULL
  relay_generation_ms INTEGER NOT NULL
  card_id TEXT NOT NULL
  recorded_at_ms INTEGER NOT NULL
  unique (idempotency_key)
  check relay_used IN (0, 1)
  check reason IN ('manual_switch', 'provider_death')
  check relay_size_chars >= 0
  check relay_generation_ms >= 0
  index idx_ai_fallback_relay_card_time (card_id, recorded_at_ms)

table context_sources
  id TEXT PK
  terminal_id TEXT NOT NULL
  kind TEXT NOT NULL
  title TEXT NOT NULL
  uri TEXT NOT NULL
  origin TEXT NOT NULL
  inclusion_state TEXT NOT NULL
  inclusion_reason TEXT NOT NULL DEFAULT ''
  token_estimate INTEGER
  byte_size INTEGER
  item_count INTEGER
  freshness_state TEXT NOT NULL
  last_indexed_at INTEGER
  metadata_json TEXT
  created_at INTEGER NOT NULL DEFAULT now-ms
  updated_at INTEGER NOT NULL DEFAULT now-ms
  foreign key (terminal_id) references terminals(id) on delete CASCADE
  check kind IN ('conversation', 'folder', 'file', 'web', 'integration', 'media', 'memory', 'generated')
  check inclusion_state IN ('complete', 'partial', 'name_only', 'search_only', 'not_used')
  check freshness_state IN ('fresh', 'stale', 'error', 'permission_needed', 'unknown')
  index idx_context_sources_terminal_kind (terminal_id, kind)
  index idx_context_sources_terminal_state (terminal_id, inclusion_state)

table board_items
  id TEXT PK
  terminal_id TEXT NOT NULL
  kind TEXT NOT NULL
  text TEXT NOT NULL
  number INTEGER
  expires_at INTEGER
  deleted_at INTEGER
  created_at INTEGER NOT NULL DEFAULT now-ms
  updated_at INTEGER NOT NULL DEFAULT now-ms
  foreign key (terminal_id) references terminals(id) on delete CASCADE
  check kind IN ('rule', 'note')
  index idx_board_items_terminal_kind (terminal_id, kind, deleted_at)

table context_pack_turns
  id TEXT PK
  terminal_id TEXT NOT NULL
  session_id TEXT NOT NULL
  logical_turn_id TEXT NOT NULL
  attempt_id TEXT NOT NULL
  provider TEXT NOT NULL
  connection_mode TEXT NOT NULL
  transport TEXT NOT NULL
  context_version TEXT NOT NULL
  schema_version INTEGER NOT NULL
  state TEXT NOT NULL
  conversation_count INTEGER NOT NULL
  source_count INTEGER NOT NULL
  token_estimate INTEGER NOT NULL
  token_budget INTEGER NOT NULL
  minimum_exceeds_budget INTEGER NOT NULL
  omitted_conversation_count INTEGER NOT NULL
  omitted_source_count INTEGER NOT NULL
  has_transition INTEGER NOT NULL
  status TEXT NOT NULL
  recorded_at_ms INTEGER NOT NULL
  inventory_total_count INTEGER NOT NULL DEFAULT 0
  inventory_complete_count INTEGER NOT NULL DEFAULT 0
  inventory_partial_count INTEGER NOT NULL DEFAULT 0
  inventory_connected_count INTEGER NOT NULL DEFAULT 0
  inventory_name_only_count INTEGER NOT NULL DEFAULT 0
  inventory_search_only_count INTEGER NOT NULL DEFAULT 0
  inventory_cite_only_count INTEGER NOT NULL DEFAULT 0
  inventory_problem_count INTEGER NOT NULL DEFAULT 0
  inventory_saved_not_used_count INTEGER NOT NULL DEFAULT 0
  check state IN ('minimum', 'partial', 'ready')
  check conversation_count >= 0
  check source_count >= 0
  check token_estimate >= 0
  check token_budget >= 0
  check minimum_exceeds_budget IN (0, 1)
  check omitted_conversation_count >= 0
  check omitted_source_count >= 0
  check has_transition IN (0, 1)
  check status IN ('delivered', 'failed')
  check inventory_total_count >= 0
  check inventory_complete_count >= 0
  check inventory_partial_count >= 0
  check inventory_connected_count >= 0
  check inventory_name_only_count >= 0
  check inventory_search_only_count >= 0
  check inventory_cite_only_count >= 0
  check inventory_problem_count >= 0
  check inventory_saved_not_used_count >= 0
  index idx_context_pack_turns_terminal_time (terminal_id, recorded_at_ms)
  index idx_context_pack_turns_turn (terminal_id, logical_turn_id)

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
  check kind IN ('web', 'pasted', 'books', 'generated', 'documents')
  check inclusion_state IN ('complete', 'partial', 'connected', 'name_only', 'search_only', 'cite_only', 'not_used')
  check freshness_state IN ('fresh', 'stale', 'error', 'permission_needed', 'unknown')
  index idx_context_source_entries_terminal_kind (terminal_id, kind)
  index idx_context_source_entries_terminal_state (terminal_id, inclusion_state)

table context_source_pauses
  terminal_id TEXT NOT NULL
  source_id TEXT NOT NULL
  paused INTEGER NOT NULL DEFAULT 1
  created_at INTEGER NOT NULL DEFAULT now-ms
  updated_at INTEGER NOT NULL DEFAULT now-ms
  primary key (terminal_id, source_id)
  foreign key (terminal_id) references terminals(id) on delete CASCADE
  check paused IN (0, 1)
  index idx_context_source_pauses_terminal (terminal_id, paused)

table context_source_tombstones
  terminal_id TEXT NOT NULL
  source_id TEXT NOT NULL
  deleted_at INTEGER NOT NULL DEFAULT now-ms
  primary key (terminal_id, source_id)
  foreign key (terminal_id) references terminals(id) on delete CASCADE
  index idx_context_source_tombstones_terminal (terminal_id)

table image_generations_feedback
  id INTEGER PK AUTOINCREMENT
  created_at INTEGER NOT NULL DEFAULT now-ms
  workspace_path TEXT NOT NULL
  provider_id TEXT NOT NULL
  action TEXT NOT NULL
  has_byok INTEGER NOT NULL
  billed INTEGER NOT NULL
  prompt_length INTEGER NOT NULL DEFAULT 0
  previous_provider_id TEXT
  check action IN ('generated', 'regenerated', 'provider_switched')
  check has_byok IN (0, 1)
  check billed IN (0, 1)
  index idx_image_generations_feedback_created_at (created_at)
)schema";

// The clock default of the file: whole seconds since the epoch times 1000.
inline constexpr const char* kNowMsDefault = "(CAST(strftime('%s','now') AS INTEGER) * 1000)";

}  // namespace db_test
