# spendwatch: validators, money, dates and the Graph client's texts (the client
# in the test process against a Graph stand-in on 127.0.0.1); the catalogue
# (transcripts/spendwatch_core/catalogue.txt) and dispatch over MCP.
halvora_unit_test(unit_spendwatch unit/spendwatch_validation_test.cpp unit/spendwatch_answers_test.cpp
                  unit/spendwatch_client_test.cpp)
target_link_libraries(unit_spendwatch PRIVATE spendwatch_core)

halvora_transcripts(transcripts_spendwatch_core spendwatch_core)
