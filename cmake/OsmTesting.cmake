# Test, benchmark and fuzz helpers shared by every part of the tree.
include(CTest)
find_package(GTest REQUIRED)
include(GoogleTest)
if(OSM_BENCH)
  find_package(benchmark REQUIRED)
endif()

# osm_add_gtest(NAME SOURCES ... LIBS ... [LABELS ...])
function(osm_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${ARG_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# osm_add_benchmark(NAME SOURCES ... LIBS ...): built by the `bench` target only.
if(OSM_BENCH AND NOT TARGET bench)
  add_custom_target(bench)
endif()
function(osm_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT OSM_BENCH)
    return()
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(bench ${name})
endfunction()

# osm_add_fuzzer(NAME SOURCES ... LIBS ... CORPUS dir [more dirs or files])
# With OSM_FUZZ (clang) this is a libFuzzer binary; otherwise the same entry point is
# linked with a small driver that replays every file of the corpus, and that replay
# runs as a test so the corpora stay green under every build. Files that live
# elsewhere in the tree (sample boards) are named as they are, not copied.
function(osm_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(OSM_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tools/fuzz/replay_main.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_test(NAME ${name}.replay COMMAND ${name} ${ARG_CORPUS})
  set_tests_properties(${name}.replay PROPERTIES LABELS fuzz)
endfunction()
