# "GUI/Cursors.bin": the tool cursors, one SVG with its hot spot per cursor in
# gen/cursors.
add_executable(make_cursors MakeCursors.cpp)
target_link_libraries(make_cursors PRIVATE PkgConfig::VORLA_RSVG)
file(GLOB _vorla_cursor_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cursors/*.svg)
set(VORLA_CURSOR_FILE ${VORLA_GENERATED_DATA}/GUI/Cursors.bin)
add_custom_command(
  OUTPUT ${VORLA_CURSOR_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORLA_GENERATED_DATA}/GUI
  COMMAND make_cursors ${CMAKE_CURRENT_SOURCE_DIR}/cursors ${VORLA_CURSOR_FILE}
  DEPENDS make_cursors ${_vorla_cursor_sources}
  COMMENT "Making GUI/Cursors.bin from gen/cursors"
  VERBATIM)
add_custom_target(tool_cursors ALL DEPENDS ${VORLA_CURSOR_FILE})
