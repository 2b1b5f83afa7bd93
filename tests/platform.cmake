# Thin platform layers shared by the servers.
halvora_unit_test(unit_regular_file unit/regular_file_test.cpp unit/sync_file_test.cpp)
target_link_libraries(unit_regular_file PRIVATE halvora_files)
