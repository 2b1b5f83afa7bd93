# keyporter: the URL layer, the bridge client and the program over pipes.
halvora_unit_test(unit_whatwg_url unit/whatwg_url_test.cpp unit/whatwg_url_differential_test.cpp)
target_link_libraries(unit_whatwg_url PRIVATE halvora_url keyporter_core)

halvora_unit_test(unit_keyporter unit/keyporter_bridge_test.cpp)
target_link_libraries(unit_keyporter PRIVATE keyporter_core)

halvora_transcripts(transcripts_keyporter keyporter)
halvora_e2e_test(e2e_keyporter test_keyporter)

# A broker token rotated on every call; memory figures mean nothing under the sanitizers.
halvora_e2e_test(e2e_keyporter_memory test_keyporter_memory)
set_property(TEST e2e_keyporter_memory APPEND PROPERTY LABELS no_sanitizer)
