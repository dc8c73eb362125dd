# "GUI/Icons.PNG": the icon atlas, one SVG per named cell in gen/icons (their
# shared colours and line widths in gen/icons/style.css), and beside it its
# half-size copy "GUI/Icons_Half.PNG".
pkg_check_modules(VORLA_RSVG REQUIRED IMPORTED_TARGET librsvg-2.0 cairo)
add_executable(make_icons MakeIcons.cpp ${CMAKE_SOURCE_DIR}/gui/IconNames.cpp)
target_include_directories(make_icons PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(make_icons PRIVATE vorla_foundation vorla_platform PkgConfig::VORLA_RSVG)
file(GLOB _vorla_icon_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/icons/*)
set(VORLA_ICON_ATLAS ${VORLA_GENERATED_DATA}/GUI/Icons.PNG)
add_custom_command(
  OUTPUT ${VORLA_ICON_ATLAS} ${VORLA_GENERATED_DATA}/GUI/Icons_Half.PNG
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORLA_GENERATED_DATA}/GUI
  COMMAND make_icons ${CMAKE_CURRENT_SOURCE_DIR}/icons ${VORLA_ICON_ATLAS}
  DEPENDS make_icons ${_vorla_icon_sources}
  COMMENT "Making GUI/Icons.PNG from gen/icons"
  VERBATIM)
add_custom_target(icon_atlas ALL DEPENDS ${VORLA_ICON_ATLAS})
# The atlas's icons side by side at GUI sizes, for looking them over:
# `ninja icon_sheet` writes icon_sheet.png in the build folder.
add_custom_target(icon_sheet
  COMMAND make_icons ${CMAKE_CURRENT_SOURCE_DIR}/icons ${CMAKE_BINARY_DIR}/icon_sheet_atlas.png
          ${CMAKE_BINARY_DIR}/icon_sheet.png
  DEPENDS make_icons ${_vorla_icon_sources}
  VERBATIM)
