# The command table: "AppCmds.csv" and the GUI definition files are checked
# against the built-in commands on every build, and the identifier and name
# table is written from them. A disagreement fails the build.
add_executable(make_command_table ${CMAKE_CURRENT_LIST_DIR}/MakeCommandTable.cpp)
target_link_libraries(make_command_table PRIVATE vorla_core)
set(_command_data ${CMAKE_SOURCE_DIR}/data/AppCmds.csv ${CMAKE_SOURCE_DIR}/data/Subs.txt
    ${CMAKE_SOURCE_DIR}/data/Panels.txt ${CMAKE_SOURCE_DIR}/data/Docks.txt ${CMAKE_SOURCE_DIR}/data/Menus.txt)
set(VORLA_COMMAND_TABLE ${CMAKE_BINARY_DIR}/generated/AppCommandNames.inl)
add_custom_command(
  OUTPUT ${VORLA_COMMAND_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -E env VORLA_NONINTERACTIVE=1 $<TARGET_FILE:make_command_table> ${CMAKE_SOURCE_DIR}/data ${VORLA_COMMAND_TABLE}
  DEPENDS make_command_table ${_command_data}
  COMMENT "Checking AppCmds.csv against the command table"
  VERBATIM)
add_custom_target(command_table ALL DEPENDS ${VORLA_COMMAND_TABLE})
