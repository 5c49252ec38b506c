# Runs the figure generator into OUTPUT_ROOT and compares every file it
# writes with the committed one under COMMITTED_ROOT, byte for byte.
foreach(var GENERATOR COMMITTED_ROOT OUTPUT_ROOT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "compare_generated.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUTPUT_ROOT}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT_ROOT}"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "figure_generator failed (${result}): ${errors}")
endif()

set(files
  resources/belmori.smd resources/walkhm.smd resources/banner.bmp
  data/bami101.bmp data/bami102.bmp data/bami103.bmp
  data/bami104.bmp data/bami105.bmp data/bami106.bmp
  data/bami103_1.bmp data/bami103_2.bmp data/bami103_3.bmp
  data/bami103_4.bmp data/bami103_5.bmp)

# The generator writes these files and no others.
file(GLOB_RECURSE written RELATIVE "${OUTPUT_ROOT}" "${OUTPUT_ROOT}/*")
list(SORT written)
set(expected ${files})
list(SORT expected)
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "generator wrote [${written}], expected [${expected}]")
endif()

set(differing "")
foreach(f IN LISTS files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    "${OUTPUT_ROOT}/${f}" "${COMMITTED_ROOT}/${f}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differing ${f})
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "generated files differ from the committed ones: ${differing}\n"
    "Rerun figure_generator with the repository root as its argument and commit the result.")
endif()
