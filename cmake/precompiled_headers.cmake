# Nearly every file includes the same few standard headers; parsing them once
# per target instead of once per file is much of what a clean build saves.
# The full JSON library is not among them for the programs' own sources: only
# the files that read or write JSON include it, the others see its forward
# declarations, and a file that uses it without including it must fail here
# too, not only in a build without precompiled headers. Tests read JSON
# everywhere and get it precompiled. Off with -DHALVORA_PRECOMPILED_HEADERS=OFF.
option(HALVORA_PRECOMPILED_HEADERS "Precompile the headers that most files include" ON)

set(HALVORA_COMMON_HEADERS
  <algorithm> <cstdint> <expected> <filesystem> <optional> <string> <string_view> <utility> <vector>
  <nlohmann/json_fwd.hpp>)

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
    list(APPEND headers <nlohmann/json.hpp> <gtest/gtest.h>)
  endif()
  get_property(owner GLOBAL PROPERTY ${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY ${kind} ${target})
  endif()
endfunction()
