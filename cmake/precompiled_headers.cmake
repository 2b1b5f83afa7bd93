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

# A source that includes the full JSON library never shares a unity batch with
# one that does not: in a batch it would lend the library to the files after
# it, and one of those could use the JSON type without including it. So a
# target that has such sources batches them together, apart from the others
# (still batches of at most CMAKE_UNITY_BUILD_BATCH_SIZE).
function(halvora_keep_json_out_of_batches target)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(json_sources "")
  set(other_sources "")
  foreach(source ${sources})
    if(IS_ABSOLUTE "${source}")
      set(path "${source}")
    else()
      set(path "${source_dir}/${source}")
    endif()
    if(NOT path MATCHES "\\.cpp$")
      continue()
    endif()
    set(full_json "")
    if(EXISTS "${path}")
      file(STRINGS "${path}" full_json REGEX "^#include <nlohmann/json\\.hpp>")
    endif()
    if(full_json)
      list(APPEND json_sources ${source})
    else()
      list(APPEND other_sources ${source})
    endif()
  endforeach()
  if(NOT json_sources)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  foreach(kind json other)
    set(count 0)
    foreach(source ${${kind}_sources})
      math(EXPR batch "${count} / ${CMAKE_UNITY_BUILD_BATCH_SIZE}")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${target}_${kind}_${batch}")
      math(EXPR count "${count} + 1")
    endforeach()
  endforeach()
endfunction()

# halvora_precompile(<target> [TESTS]): the common headers (and GoogleTest's
# with TESTS), compiled once for the first target of each kind and reused by
# the others, which are built with the same flags.
function(halvora_precompile target)
  cmake_parse_arguments(PCH "TESTS" "" "" ${ARGN})
  if(NOT PCH_TESTS)
    halvora_keep_json_out_of_batches(${target})
  endif()
  if(NOT HALVORA_PRECOMPILED_HEADERS)
    return()
  endif()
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
