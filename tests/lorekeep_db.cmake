# The shared database handle and its schema migrations.
halvora_unit_test(unit_db unit/db_schema_test.cpp unit/db_database_test.cpp)
target_link_libraries(unit_db PRIVATE halvora_db)

halvora_e2e_test(e2e_lorekeep_db test_lorekeep_db)
