# Test, benchmark and fuzz helpers shared by every part of the tree.
include(CTest)
find_package(GTest REQUIRED)
include(GoogleTest)
if(OSM_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Test labels, the same across the tree. Every test is of one kind:
#   unit   runs as any user, with nothing but itself and the board simulator
#   peers  needs root: real peers (SMTP and DNS servers, the engine over gRPC with
#          PAM), network namespaces, or other users' processes
# and carries the label of its part of the tree (hwaccess, actions, engine, rpc,
# client, tools, common), so `ctest -L unit`, `ctest -L peers` and `ctest -L engine`
# are the quick runs. The kind is the test's own label; the part is a label of its
# directory (discovered GoogleTest cases take a single label value only).
function(osm_test_kind kind)
  if(NOT kind MATCHES "^(unit|peers)$")
    message(FATAL_ERROR "a test in ${CMAKE_CURRENT_SOURCE_DIR} is of kind unit or peers, not '${kind}'")
  endif()
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" part "${relative}")
  get_property(labels DIRECTORY PROPERTY LABELS)
  if(NOT part IN_LIST labels)
    set_property(DIRECTORY APPEND PROPERTY LABELS ${part})
  endif()
endfunction()

# osm_add_gtest(NAME SOURCES ... LIBS ... LABELS unit|peers)
function(osm_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  osm_test_kind("${ARG_LABELS}")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${ARG_LABELS}
    DISCOVERY_TIMEOUT 60)
endfunction()

# osm_add_test(NAME COMMAND ... LABELS unit|peers [more labels]): a test that is not a
# GoogleTest program.
function(osm_add_test name)
  cmake_parse_arguments(ARG "" "" "COMMAND;LABELS" ${ARGN})
  list(GET ARG_LABELS 0 kind)
  osm_test_kind(${kind})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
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
  osm_add_test(${name}.replay COMMAND ${name} ${ARG_CORPUS} LABELS unit fuzz)
endfunction()
