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
    nimbrel_runpath_binary(${target})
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
    # With NIMBREL_TESTS off the executable is still defined, so folders may add to it,
    # but it is neither built by default nor registered with CTest.
    if(NIMBREL_TESTS)
      add_executable(${name}_tests ${test_sources})
      nimbrel_runpath_binary(${name}_tests)
    else()
      add_executable(${name}_tests EXCLUDE_FROM_ALL ${test_sources})
    endif()
    target_link_libraries(${name}_tests PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest GTest::gtest_main)
    if(NIMBREL_TESTS)
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
                           PROPERTIES ENVIRONMENT "NIMBREL_BUS=loopback" TIMEOUT 300)
    endif()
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

# Installs a program or shared library and gives the installed copy `runpath` ("" for
# none) as its RUNPATH.
#
#   nimbrel_install_binary(<target> <destination> <runpath>)
#
# Not install(TARGETS): for a target installed that way CMake links the build tree's copy
# with room to rewrite its RUNPATH in place at install time, and the room it leaves is a
# trailing empty element ("/build/platform:"), which the loader reads as the current
# directory, so a build-tree program would load libraries from wherever it was started.
# Here the build tree keeps the plain RUNPATH CMake computes, and the installed copy's is
# set after copying (it must be no longer than the build tree's, which names absolute
# folders of the build and is).
function(nimbrel_install_binary target destination runpath)
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${destination})
  if(runpath STREQUAL "")
    set(change "file(RPATH_REMOVE FILE \"\${installed}\")")
  else()
    set(change "file(RPATH_SET FILE \"\${installed}\" NEW_RPATH \"${runpath}\")")
  endif()
  install(CODE "
    set(folder \"${destination}\")
    if(NOT IS_ABSOLUTE \"\${folder}\")
      set(folder \"\${CMAKE_INSTALL_PREFIX}/\${folder}\")
    endif()
    set(installed \"\$ENV{DESTDIR}\${folder}/$<TARGET_FILE_NAME:${target}>\")
    ${change}
  ")
endfunction()

# Every binary of the build whose RUNPATH the loader follows: besides the two programs,
# the shared libraries and the test executables, which nimbrel_library records here.
function(nimbrel_runpath_binary target)
  set_property(GLOBAL APPEND PROPERTY NIMBREL_RUNPATH_BINARIES ${target})
endfunction()

# The CTest test `runpath`: no binary of the build, and none of an installed copy, looks
# for libraries in an empty or relative RUNPATH element (cmake/check-runpath.sh). Called
# once, after every folder has made its targets.
function(nimbrel_add_runpath_test)
  get_property(targets GLOBAL PROPERTY NIMBREL_RUNPATH_BINARIES)
  set(files "")
  foreach(target nimbrel nimbrelctl ${targets})
    if(TARGET ${target})
      list(APPEND files $<TARGET_FILE:${target}>)
    endif()
  endforeach()
  add_test(NAME runpath
           COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/check-runpath.sh ${PROJECT_BINARY_DIR}
                   ${CMAKE_COMMAND} ${files})
  set_tests_properties(runpath PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endfunction()
