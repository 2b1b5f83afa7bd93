# lorekeep: memory records and search, the memory server and its two commands.
if(TARGET halvora_db)
  halvora_unit_test(unit_memory unit/memory_test.cpp unit/memory_event_json_test.cpp)
  target_link_libraries(unit_memory PRIVATE halvora_db SQLite::SQLite3)
endif()

halvora_transcripts(transcripts_lorekeep lorekeep)
halvora_e2e_test(e2e_lorekeep test_lorekeep)
halvora_e2e_test(e2e_lorekeep_concurrency test_lorekeep_concurrency)

# A very large commit message; memory figures mean nothing under the sanitizers.
halvora_e2e_test(e2e_lorekeep_large test_lorekeep_large)
set_property(TEST e2e_lorekeep_large APPEND PROPERTY LABELS no_sanitizer)
