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

# vorla_tests(<folder> LIBS <libs...>): one GoogleTest program per *Test.cpp in
# this directory, registered as "<folder>.<Suite>.<Case>" so that
# `ctest -R '^<folder>\.'` runs one folder's tests. Helpers shared by the tests
# of a folder live in files that do not end in Test.cpp and are linked to each.
function(vorla_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_support ${_all})
  if(_tests)
    list(REMOVE_ITEM _support ${_tests})
  endif()
  foreach(t IN LISTS _tests)
    get_filename_component(stem ${t} NAME_WE)
    set(exe test_${folder}_${stem})
    add_executable(${exe} ${t} ${_support})
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    gtest_discover_tests(${exe}
      TEST_PREFIX "${folder}."
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;VORLA_NONINTERACTIVE=1")
  endforeach()
endfunction()

# vorla_device_tests(<folder> LIBS <libs...>): vorla_tests whose programs also
# share the device helpers of the platform tests and know where the authored
# and the generated installation data lie.
function(vorla_device_tests folder)
  vorla_tests(${folder} ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(t IN LISTS _tests)
    get_filename_component(stem ${t} NAME_WE)
    target_sources(test_${folder}_${stem} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/D3DTestUtil.cpp)
    target_include_directories(test_${folder}_${stem} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform)
    target_compile_definitions(test_${folder}_${stem} PRIVATE VORLA_DATA_DIR="${CMAKE_SOURCE_DIR}/data"
                               VORLA_GENERATED_DATA_DIR="${CMAKE_BINARY_DIR}/data")
  endforeach()
endfunction()

# vorla_bench(<name> <sources...> LIBS <libs...>): a Google Benchmark program.
function(vorla_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
endfunction()
