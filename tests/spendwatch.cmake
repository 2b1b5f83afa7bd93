# spendwatch: validators, money, dates and the Graph client's texts; the catalogue
# (transcripts/spendwatch_core/catalogue.txt) and dispatch over MCP.
halvora_unit_test(unit_spendwatch_validation unit/spendwatch_validation_test.cpp)
target_link_libraries(unit_spendwatch_validation PRIVATE spendwatch_core)
halvora_unit_test(unit_spendwatch_answers unit/spendwatch_answers_test.cpp)
target_link_libraries(unit_spendwatch_answers PRIVATE spendwatch_core)

# HttpMetaAds in the test process against a Graph stand-in on 127.0.0.1.
halvora_unit_test(unit_spendwatch_client unit/spendwatch_client_test.cpp)
target_link_libraries(unit_spendwatch_client PRIVATE spendwatch_core)

halvora_transcripts(transcripts_spendwatch_core spendwatch_core)
