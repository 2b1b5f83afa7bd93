# lorekeep: the project wiki and business facts.
if(TARGET halvora_memory)
  halvora_unit_test(unit_wiki unit/wiki_test.cpp)
  target_link_libraries(unit_wiki PRIVATE halvora_memory)
  halvora_unit_test(unit_business unit/business_test.cpp)
  target_link_libraries(unit_business PRIVATE halvora_memory)
endif()
