# postdeck: Graph client pieces, approval store, recent-post helpers; the
# server end to end against a local Graph stand-in.
halvora_unit_test(unit_postdeck unit/postdeck_client_test.cpp unit/postdeck_approval_store_test.cpp)
target_link_libraries(unit_postdeck PRIVATE postdeck_core)

halvora_transcripts(transcripts_postdeck postdeck)
halvora_e2e_test(e2e_postdeck test_postdeck)
halvora_e2e_test(e2e_meta_token_forms test_meta_token_forms)
halvora_e2e_test(e2e_postdeck_memory test_postdeck_memory)
set_property(TEST e2e_postdeck_memory APPEND PROPERTY LABELS no_sanitizer)
