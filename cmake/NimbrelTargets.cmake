# One library per folder. Sources are the folder's own *.cpp files; its tests,
# benchmarks and fuzz targets live in tests/, bench/ and fuzz/ beside them.
#
#   nimbrel_library(<name> [SHARED] [DEPS <targets>...] [TEST_DEPS <targets>...])
#
# creates the target nimbrel_<name>, the test executable <name>_tests (registered
# with CTest test by test), <name>_bench when Google Benchmark is present, and one
# <name>_fuzz_<file> per fuzz target when NIMBREL_FUZZ is on.
function(nimbrel_library name)
  cmake_parse_arguments(ARG "SHARED" "" "DEPS;TEST_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  set(target nimbrel_${name})
  if(ARG_SHARED)
    add_library(${target} SHARED ${sources} ${headers})
  elseif(sources)
    add_library(${target} STATIC ${sources} ${headers})
  else()
    add_library(${target} INTERFACE)
  endif()
  if(sources)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()

  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(test_sources)
    add_executable(${name}_tests ${test_sources})
    target_link_libraries(${name}_tests PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "NIMBREL_BUS=loopback" TIMEOUT 300)
  endif()

  file(GLOB bench_sources CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
  if(bench_sources AND NIMBREL_BENCH)
    add_executable(${name}_bench ${bench_sources})
    target_link_libraries(${name}_bench PRIVATE ${target} benchmark::benchmark benchmark::benchmark_main)
  endif()

  if(NIMBREL_FUZZ)
    file(GLOB fuzz_sources CONFIGURE_DEPENDS ${dir}/fuzz/*.cpp)
    foreach(fuzz_source ${fuzz_sources})
      get_filename_component(fuzz_name ${fuzz_source} NAME_WE)
      add_executable(${name}_fuzz_${fuzz_name} ${fuzz_source})
      target_link_libraries(${name}_fuzz_${fuzz_name} PRIVATE ${target})
      target_link_options(${name}_fuzz_${fuzz_name} PRIVATE -fsanitize=fuzzer)
    endforeach()
  endif()
endfunction()
