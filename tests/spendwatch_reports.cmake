# spendwatch reports: the pure report helpers, and the ten reading tools over
# MCP against the local Graph stand-in.
halvora_unit_test(unit_spendwatch_reports unit/spendwatch_report_helpers_test.cpp unit/spendwatch_report_texts_test.cpp)
target_link_libraries(unit_spendwatch_reports PRIVATE spendwatch_core)

halvora_e2e_test(e2e_spendwatch_reports test_spendwatch_reports)
halvora_e2e_test(e2e_spendwatch_reports_money test_spendwatch_reports_money)
halvora_transcripts(transcripts_spendwatch_reports spendwatch_reports)
