# The settings that every target shares, and the functions that make a target out of a folder.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

option(TESSU_LIBFUZZER "Instrument the library for libFuzzer, and build the fuzzers" OFF)

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

# Contraction stays off everywhere: the models must round as the library does, on every processor.
add_library(tessu_settings INTERFACE)
target_include_directories(tessu_settings INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(tessu_settings INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers -ffp-contract=off
  $<$<CXX_COMPILER_ID:GNU>:-Wno-psabi>)

# Every source file below the given folders, which are relative to the current one.
function(tessu_sources result)
  list(TRANSFORM ARGN APPEND /*.cpp OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

# How the code of the shipped library is compiled.
function(tessu_shipped_code name)
  target_compile_options(${name} PRIVATE
    -fno-exceptions -fno-rtti -fvisibility=hidden -fvisibility-inlines-hidden -ffunction-sections -fdata-sections)
  # Only this code guides the fuzzers: a new path through a model or a stand-in is no progress. Their inputs
  # are built by choice rather than guessed, so tracing every comparison would only slow them down.
  if(TESSU_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize-coverage=inline-8bit-counters,pc-table)
  endif()
endfunction()

# tessu_component(<name> FOLDERS <folder>... [USES <target>...]): a part of the shipped library.
function(tessu_component name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;USES" ${ARGN})
  tessu_sources(sources ${ARG_FOLDERS})
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC tessu_settings ${ARG_USES})
  tessu_shipped_code(${name})
endfunction()
