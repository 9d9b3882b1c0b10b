# Runs the default-set generator into the build tree and compares its output
# byte for byte with the delivered file.
file(REMOVE "${OUT}")
execute_process(COMMAND "${GEN}" "${TABLE}" "${SOUND}" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_default_para failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}" "${REF}" RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "${REF} differs from what gen_default_para makes of ${TABLE}; "
                      "run gen_default_para after a deliberate change")
endif()
message(STATUS "default_para.px710p matches")
file(REMOVE "${OUT}")
