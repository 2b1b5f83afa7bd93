# spendwatch guarded writes: the confirmation rule, the write chains and their
# failure texts: over the scripted client, and over pipes against the local
# Graph stand-in.
halvora_unit_test(unit_spendwatch_guarded unit/spendwatch_guarded_test.cpp)
target_link_libraries(unit_spendwatch_guarded PRIVATE spendwatch_core)
halvora_e2e_test(e2e_spendwatch_guarded test_spendwatch_guarded)
halvora_e2e_test(e2e_spendwatch_guarded_chains test_spendwatch_guarded_chains)
halvora_transcripts(transcripts_spendwatch_guarded spendwatch_guarded)
