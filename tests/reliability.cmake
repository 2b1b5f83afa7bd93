# Reliability and security: hostile peers, crash safety, odd and large input,
# and a scan of every byte the programs print for the test tokens.
halvora_e2e_test(e2e_reliability_peers test_reliability_peers)
halvora_e2e_test(e2e_reliability_input test_reliability_input)

# Slow ones run in the Release pass only.
halvora_e2e_test(e2e_reliability_crash test_reliability_crash)
halvora_e2e_test(e2e_reliability_large test_reliability_large)
set_property(TEST e2e_reliability_crash e2e_reliability_large APPEND PROPERTY LABELS no_sanitizer)

add_test(NAME secret_scan
  COMMAND ${Python3_EXECUTABLE} secret_scan.py
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
set_tests_properties(secret_scan PROPERTIES ENVIRONMENT "${HALVORA_E2E_ENV}" TIMEOUT 1800 LABELS "reliability;no_sanitizer")
