# What lets a program run on a machine other than the one that built it: the
# Unicode tables it carries instead of ICU, the shared libraries it needs, and
# that it runs from any folder.
halvora_unit_test(unit_unicode unit/unicode_differential_test.cpp)
target_link_libraries(unit_unicode PRIVATE halvora_base ICU::uc)

# A sanitizer build links the sanitizers' run-time libraries: checked in the others.
if(NOT HALVORA_SANITIZE)
  halvora_e2e_test(e2e_portable test_portable)
  if(HALVORA_LIBCXX)
    set_property(TEST e2e_portable APPEND PROPERTY ENVIRONMENT "HALVORA_CXX_LIBRARY=libc++")
  endif()
endif()

# The harness's memory measure, which the memory bounds of the e2e tests rely on.
halvora_e2e_test(e2e_harness test_harness)
