# Build-wide flags and the helpers that every folder uses to declare its
# libraries, tests, fuzz targets and benchmarks.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(NORVA_WERROR)
  add_compile_options(-Werror)
endif()

# lld links the large sanitizer programs several times faster than the default
# linker.
find_program(NORVA_LLD ld.lld)
if(NORVA_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(NORVA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(NORVA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT NORVA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "NORVA_SANITIZE must be empty, address or thread")
endif()

# norva_library(<name> SOURCES ... DEPS ...): one static library per folder.
# A folder whose units are still headers only gets an empty source, so every
# folder is a static library.
# The sources compile in batches (a unity build): the headers they share, Qt's
# above all, are parsed once per batch instead of once per file, which halves
# the libraries' build. A file whose file-local names clash with another
# file's is left out of the batches (SKIP_UNITY_BUILD_INCLUSION in its folder).
function(norva_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/${name}_headers_only.cpp)
    file(WRITE ${ARG_SOURCES} "")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(NORVA_FUZZ AND NORVA_SANITIZE STREQUAL "address")
    # Coverage feedback for the library code that the fuzz targets drive.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# norva_tests(<folder> SOURCES ... DEPS ...): the *Test.cpp files of one
# tests/ folder in one program, <folder>_tests: one link instead of one per
# file. ctest still lists one test per file, <folder>_<file stem>, which runs
# that file's suites alone in a process of its own. Files named
# *ThreadedTest.cpp also run in the ThreadSanitizer build (label "threaded"),
# which builds only them.
function(norva_tests folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NORVA_SANITIZE STREQUAL "thread")
    list(FILTER ARG_SOURCES INCLUDE REGEX "ThreadedTest\\.cpp$")
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  find_package(GTest REQUIRED)
  set(binary ${folder}_tests)
  add_executable(${binary} ${ARG_SOURCES})
  target_link_libraries(${binary} PRIVATE ${ARG_DEPS} norva_test_main GTest::gtest GTest::gmock)
  # Test code is mostly expanded assertion macros, which take the optimiser
  # long and gain nothing from it; the system code under test keeps the
  # build's level.
  target_compile_options(${binary} PRIVATE -O0)
  # What nearly every test file includes, parsed once per folder.
  target_precompile_headers(${binary} PRIVATE <gtest/gtest.h> <chrono> <filesystem> <functional>
                            <map> <memory> <string> <vector>)
  foreach(source ${ARG_SOURCES})
    get_filename_component(stem ${source} NAME_WE)
    set(name ${folder}_${stem})
    add_test(NAME ${name} COMMAND ${binary} --test_file=${stem})
    # "ninja <test name>" builds the program that runs it.
    add_custom_target(${name} DEPENDS ${binary})
    # The time-out only ends a hung test: every wait in a test has its own
    # bound, and a file of many cases, each starting its peers, takes many
    # minutes on a machine busy with other work.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1800)
    if(stem MATCHES "ThreadedTest$")
      set_tests_properties(${name} PROPERTIES LABELS threaded)
    endif()
  endforeach()
endfunction()

# norva_fuzzer(<name> SOURCES ... DEPS ...): a libFuzzer target.
function(norva_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY NORVA_FUZZERS ${name})
endfunction()

# norva_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program.
function(norva_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
