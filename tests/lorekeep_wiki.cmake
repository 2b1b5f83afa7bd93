# lorekeep: the project wiki and business facts.
if(TARGET halvora_memory)
  halvora_unit_test(unit_wiki unit/wiki_test.cpp unit/business_test.cpp unit/wiki_store_test.cpp
                    unit/business_store_test.cpp)
  target_link_libraries(unit_wiki PRIVATE halvora_memory SQLite::SQLite3)
endif()
halvora_e2e_test(e2e_lorekeep_wiki test_lorekeep_wiki)
