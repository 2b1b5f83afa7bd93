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
set(HALVORA_JSON_HEADERS ${HALVORA_COMMON_HEADERS} <nlohmann/json.hpp>)
set(HALVORA_TEST_HEADERS ${HALVORA_JSON_HEADERS} <gtest/gtest.h>)

# The headers of one kind are compiled once, for the first target of that kind,
# and reused by the others, which are built with the same flags.
function(halvora_reuse_precompiled target kind)
  if(NOT HALVORA_PRECOMPILED_HEADERS)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY halvora_pch_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY halvora_pch_${kind} ${target})
  endif()
endfunction()

# A program's sources that include the full JSON library are compiled apart
# from the others, in an object library of their own (<target>_json) whose
# objects the target takes in: there they get the JSON library precompiled,
# and they never share a unity batch with a file that does not include it
# (in a batch they would lend the library to the files after them, one of
# which could use the JSON type without including it). Run once the directory
# has declared everything about the target, so that the object library gets
# the same include directories, definitions and libraries.
function(halvora_split_json_sources target)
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
    set(full_json "")
    if(path MATCHES "\\.cpp$" AND EXISTS "${path}")
      file(STRINGS "${path}" full_json REGEX "^#include <nlohmann/json\\.hpp>")
    endif()
    if(full_json)
      list(APPEND json_sources ${source})
    else()
      list(APPEND other_sources ${source})
    endif()
  endforeach()
  if(NOT json_sources)
    halvora_reuse_precompiled(${target} common ${HALVORA_COMMON_HEADERS})
    return()
  endif()
  if(NOT other_sources)
    halvora_reuse_precompiled(${target} json ${HALVORA_JSON_HEADERS})
    return()
  endif()
  set(json_target ${target}_json)
  add_library(${json_target} OBJECT ${json_sources})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(values ${target} ${property})
    if(values)
      set_property(TARGET ${json_target} PROPERTY ${property} ${values})
    endif()
  endforeach()
  get_target_property(libraries ${target} LINK_LIBRARIES)
  if(libraries)
    target_link_libraries(${json_target} PRIVATE ${libraries})
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${other_sources} $<TARGET_OBJECTS:${json_target}>)
  halvora_reuse_precompiled(${json_target} json ${HALVORA_JSON_HEADERS})
  halvora_reuse_precompiled(${target} common ${HALVORA_COMMON_HEADERS})
endfunction()

# halvora_precompile(<target> [TESTS]): the common headers for a program's
# target (the JSON library too for the sources that include it), or for a test
# target the JSON library and GoogleTest as well.
function(halvora_precompile target)
  cmake_parse_arguments(PCH "TESTS" "" "" ${ARGN})
  if(PCH_TESTS)
    halvora_reuse_precompiled(${target} tests ${HALVORA_TEST_HEADERS})
  elseif(CMAKE_UNITY_BUILD OR HALVORA_PRECOMPILED_HEADERS)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL halvora_split_json_sources [[${target}]])")
  endif()
endfunction()
