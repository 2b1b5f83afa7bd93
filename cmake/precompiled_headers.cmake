# Nearly every file includes the JSON library and the same few standard
# headers; parsing them once per target instead of once per file is most of
# what a clean build saves. Off with -DHALVORA_PRECOMPILED_HEADERS=OFF.
option(HALVORA_PRECOMPILED_HEADERS "Precompile the headers that most files include" ON)

set(HALVORA_COMMON_HEADERS
  <algorithm> <cstdint> <expected> <filesystem> <optional> <string> <string_view> <utility> <vector>
  <nlohmann/json.hpp>)

# halvora_precompile(<target> [TESTS]): the common headers (and GoogleTest's
# with TESTS), compiled once for the first target of each kind and reused by
# the others, which are built with the same flags.
function(halvora_precompile target)
  if(NOT HALVORA_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(PCH "TESTS" "" "" ${ARGN})
  set(kind halvora_pch_owner)
  set(headers ${HALVORA_COMMON_HEADERS})
  if(PCH_TESTS)
    set(kind halvora_pch_test_owner)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  get_property(owner GLOBAL PROPERTY ${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY ${kind} ${target})
  endif()
endfunction()
