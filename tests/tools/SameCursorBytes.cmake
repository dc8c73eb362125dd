# Makes the cursor file twice from the sources and compares the results with
# the file the build made: the same sources give the same bytes.
foreach(n 1 2)
  execute_process(COMMAND ${MAKE} ${SRC} ${WORK}/cursors_${n}.bin RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make_cursors failed: ${rc}")
  endif()
endforeach()
foreach(other ${WORK}/cursors_2.bin ${BUILT})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/cursors_1.bin ${other} RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "${other} differs from a fresh make")
  endif()
endforeach()
