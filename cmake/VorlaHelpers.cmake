# vorla_library(<name> <folder>): a static library of every .cpp under <folder>.
function(vorla_library name folder)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT _src)
    # A folder whose first sources have not arrived yet still gives a library.
    set(_src ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_src} "// no sources yet\n")
  endif()
  add_library(${name} STATIC ${_src})
endfunction()

# vorla_tests(<folder> LIBS <libs...>): one GoogleTest program, test_<folder>,
# for every *Test.cpp of this directory, its tests registered as
# "<folder>.<Suite>.<Case>" so that `ctest -R '^<folder>\.'` runs one folder's
# tests. Helpers shared by the tests of a folder live in files that do not end
# in Test.cpp and are compiled once into the same program. The program's code
# reaches the tests as the shared library vorla_core_shared (in place of
# vorla_core), so that a change to it costs one library link and a short link
# per folder. With VORLA_WHOLE_PROGRAM_TESTS on, the program also runs whole,
# as "<folder>.WholeProgram".
function(vorla_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _all)
    return()
  endif()
  set(_libs "")
  foreach(lib IN LISTS ARG_LIBS)
    if(lib STREQUAL "vorla_core")
      list(APPEND _libs vorla_core_shared)
    else()
      list(APPEND _libs ${lib})
    endif()
  endforeach()
  set(exe test_${folder})
  add_executable(${exe} ${_all})
  target_link_libraries(${exe} PRIVATE ${_libs} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${exe}
    TEST_PREFIX "${folder}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;VORLA_NONINTERACTIVE=1")
  # The whole program once more, every test in one process as a person's
  # session runs everything in one: no test may lean on a fresh process.
  # It starts early, being the longest of its folder.
  # Off by default until every program passes whole (-DVORLA_WHOLE_PROGRAM_TESTS=ON).
  if(VORLA_WHOLE_PROGRAM_TESTS)
    add_test(NAME ${folder}.WholeProgram COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${folder}.WholeProgram PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=offscreen;VORLA_NONINTERACTIVE=1" COST 1000 TIMEOUT 1500)
  endif()
endfunction()

# vorla_device_tests(<folder> LIBS <libs...>): vorla_tests whose program also
# uses the device helpers of the platform tests and knows where the authored
# and the generated installation data lie.
function(vorla_device_tests folder)
  vorla_tests(${folder} ${ARGN})
  vorla_test_uses_device(test_${folder})
  target_compile_definitions(test_${folder} PRIVATE VORLA_DATA_DIR="${CMAKE_SOURCE_DIR}/data"
                             VORLA_GENERATED_DATA_DIR="${CMAKE_BINARY_DIR}/data")
endfunction()

# vorla_test_uses_device(<target>): the device helpers of the platform tests,
# compiled once for every test program that reads pixels back.
function(vorla_test_uses_device target)
  target_link_libraries(${target} PRIVATE vorla_test_device)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform)
endfunction()

# vorla_test_uses_app(<target>): the start-up fixture of the application
# tests, compiled once, for programs that run the whole application.
function(vorla_test_uses_app target)
  target_link_libraries(${target} PRIVATE vorla_test_app)
  if(TARGET vorla_data)
    add_dependencies(${target} vorla_data)
  endif()
endfunction()

# vorla_bench(<name> <sources...> LIBS <libs...>): a Google Benchmark program.
function(vorla_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
endfunction()
