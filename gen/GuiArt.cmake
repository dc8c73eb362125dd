# The GUI's art: the skin with its palette, and the GUI fonts (bitmap fonts
# and the signed-distance font) with their atlas. The fonts go to the
# installation folder and to the user data seed, where the program reads them.
add_executable(make_gui_skin ${CMAKE_CURRENT_LIST_DIR}/MakeGuiSkin.cpp)
add_custom_command(
  OUTPUT ${VORLA_GENERATED_DATA}/GUI.BMP ${VORLA_GENERATED_DATA}/GUI_Alpha.BMP
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORLA_GENERATED_DATA}
  COMMAND make_gui_skin ${VORLA_GENERATED_DATA}
  DEPENDS make_gui_skin ${CMAKE_CURRENT_LIST_DIR}/GuiSkinTheme.h
  COMMENT "Making the GUI skin"
  VERBATIM)
add_custom_target(gui_skin ALL DEPENDS ${VORLA_GENERATED_DATA}/GUI.BMP)

add_executable(make_gui_fonts ${CMAKE_CURRENT_LIST_DIR}/MakeGuiFonts.cpp)
target_link_libraries(make_gui_fonts PRIVATE Freetype::Freetype)
set(_gui_font_files "")
foreach(dir ${VORLA_GENERATED_DATA}/Fonts ${VORLA_GENERATED_DATA}/DataUser/Fonts)
  list(APPEND _gui_font_files ${dir}/Normal.bmp ${dir}/Normal_A.BMP)
  foreach(n RANGE 10)
    list(APPEND _gui_font_files ${dir}/Normal${n}.Fnt)
  endforeach()
endforeach()
add_custom_command(
  OUTPUT ${_gui_font_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORLA_GENERATED_DATA}/Fonts ${VORLA_GENERATED_DATA}/DataUser/Fonts
  COMMAND make_gui_fonts ${VORLA_DEJAVU_SANS} ${VORLA_GENERATED_DATA}/Fonts ${VORLA_GENERATED_DATA}/DataUser/Fonts
  DEPENDS make_gui_fonts ${VORLA_DEJAVU_SANS}
  COMMENT "Making the GUI fonts from DejaVu Sans"
  VERBATIM)
add_custom_target(gui_fonts ALL DEPENDS ${_gui_font_files})
